#pragma once

// Fuzz entry for the processor's state chunk reader: the bytes go to a test processor's
// setStateInformation exactly as a host would hand them over. A libFuzzer target calls this from
// LLVMFuzzerTestOneInput; the core tests run it over a seed corpus and mutated inputs.

#include "../core/InternalPluginTestProcessor.h"
#include "FuzzSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>

namespace fervor::fuzz
{
inline std::unique_ptr<fervor::test::InternalPluginTestProcessor>& stateChunkFuzzProcessorHolder()
{
    static std::unique_ptr<fervor::test::InternalPluginTestProcessor> processor;
    return processor;
}

/** The processor every input goes to, made on first use. */
inline fervor::test::InternalPluginTestProcessor& stateChunkFuzzProcessor()
{
    static juce::ScopedJuceInitialiser_GUI juceInitialiser;
    auto& processor = stateChunkFuzzProcessorHolder();

    if (processor == nullptr)
    {
        juce::Logger::setCurrentLogger (&silentLogger());
        processor = std::make_unique<fervor::test::InternalPluginTestProcessor>();
    }

    return *processor;
}

/** Deletes the processor and restores the log (a test driver calls it when done). */
inline void releaseStateChunkFuzzProcessor()
{
    stateChunkFuzzProcessorHolder().reset();

    if (juce::Logger::getCurrentLogger() == &silentLogger())
        juce::Logger::setCurrentLogger (nullptr);
}
} // namespace fervor::fuzz

/** Feeds one input to the state chunk reader. Never crashes or hangs on any input. */
inline int fuzzStateChunk (const uint8_t* data, size_t size)
{
    auto& processor = fervor::fuzz::stateChunkFuzzProcessor();
    const auto clipped = (int) std::min (size, (size_t) std::numeric_limits<int>::max());
    processor.setStateInformation (data, clipped);
    return 0;
}
