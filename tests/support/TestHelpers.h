#pragma once

#include <juce_events/juce_events.h>
#include <functional>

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
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}

/** Runs the message loop for the given time, delivering whatever was posted. */
inline void pumpFor (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}
} // namespace fervor::test
