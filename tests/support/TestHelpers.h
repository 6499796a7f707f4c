#pragma once

#include <juce_events/juce_events.h>
#include <atomic>
#include <functional>
#include <memory>

namespace fervor::test
{
/** Runs the JUCE message loop on the calling (main) thread until the condition holds or the
    time-out passes. Returns whether the condition held. */
inline bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = 5000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return condition();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }
    return true;
}

/** Runs the message loop until everything posted to the message queue before the call has been
    delivered: a marker message goes to the back of the queue (first in, first out) and the loop
    runs until the marker's turn came. A message that one of those deliveries posts lands behind
    the marker; each further round delivers one more link of such a chain. Returns false only when
    a marker did not come within the time-out. */
inline bool drainMessageQueue (int rounds = 1, int timeoutMs = 10000)
{
    for (int round = 0; round < rounds; ++round)
    {
        auto delivered = std::make_shared<std::atomic<bool>> (false);
        juce::MessageManager::callAsync ([delivered] { delivered->store (true); });

        if (! pumpUntil ([&] { return delivered->load(); }, timeoutMs))
            return false;
    }

    return true;
}

/** Runs the message loop for the given time, delivering whatever was posted. A fixed time proves
    nothing about what happened in it: wait with pumpUntil or drainMessageQueue instead. */
inline void pumpFor (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}
/** The bytes of a file in tests/fixtures (empty when it cannot be read). */
inline juce::MemoryBlock fixtureBytes (const char* relativePath)
{
    juce::MemoryBlock bytes;
    juce::File (FERVOR_TEST_FIXTURES).getChildFile (relativePath).loadFileAsData (bytes);
    return bytes;
}
} // namespace fervor::test
