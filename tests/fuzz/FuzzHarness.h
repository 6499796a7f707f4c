#pragma once

// The one harness every fuzz entry runs in, in a libFuzzer target and in the deterministic driver
// alike: the framework is initialised once for the whole process and never shut down (libFuzzer
// ends a run with exit(): a framework shutdown among the static destructors would meet framework
// statics already destroyed, and a second shutdown would free twice), and log lines are dropped.

#include "FuzzSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace fervor::fuzz
{
/** Initialises the framework for the rest of the process, once; later calls do nothing. In a test
    program that already initialised it, this adds a second, harmless reference. */
inline void initialiseFrameworkOnce()
{
    static auto* framework = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (framework);

    if (juce::Logger::getCurrentLogger() == nullptr)
        juce::Logger::setCurrentLogger (&silentLogger());
}

/** Runs the message loop until the condition holds or the time is up (the fuzz targets have no
    test helpers). */
template <typename Condition>
bool runMessagesUntil (Condition&& condition, int timeoutMs = 5000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    return true;
}

/** A scratch folder for the entries that read files, one per process. */
inline juce::File fuzzScratchFolder()
{
    static const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                         .getNonexistentChildFile ("fervor-fuzz", {}, false);
    folder.createDirectory();
    return folder;
}
} // namespace fervor::fuzz
