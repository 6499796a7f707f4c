#pragma once

// Fuzz entry for the processor's state chunk reader: the bytes go to a test processor's
// setStateInformation exactly as a host would hand them over, the state thread's apply job runs to
// its end, and one block is rendered. A libFuzzer target calls this from LLVMFuzzerTestOneInput;
// the core tests run it over the seed corpus and mutated inputs.

#include "../core/InternalPluginTestProcessor.h"
#include "FuzzHarness.h"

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
    initialiseFrameworkOnce();
    auto& processor = stateChunkFuzzProcessorHolder();

    if (processor == nullptr)
    {
        processor = std::make_unique<fervor::test::InternalPluginTestProcessor>();
        processor->prepareToPlay (48000.0, 64);
    }

    return *processor;
}

/** Deletes the processor (a test driver calls it when done). */
inline void releaseStateChunkFuzzProcessor()
{
    stateChunkFuzzProcessorHolder().reset();
}
} // namespace fervor::fuzz

/** Feeds one input to the state chunk reader, lets the apply job finish and renders one block.
    Never crashes or hangs on any input; returns false when the processor did not come back to
    rest or rendered a sample that is not a number. */
inline bool fuzzStateChunk (const uint8_t* data, size_t size)
{
    auto& processor = fervor::fuzz::stateChunkFuzzProcessor();
    const auto clipped = (int) std::min (size, (size_t) std::numeric_limits<int>::max());
    processor.setStateInformation (data, clipped);

    if (! fervor::fuzz::runMessagesUntil ([&] { return ! processor.isBusy(); }) || ! processor.waitForStateThread (5000))
        return false;

    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return false;

    return true;
}
