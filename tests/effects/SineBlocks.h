#pragma once

// Blocks of a steady test sine for audio-path checks: every third block is longer than the
// prepared block size, so a processor's handling of long host blocks is exercised as well.

#include <juce_audio_processors/juce_audio_processors.h>
#include <cmath>

namespace fervor::test
{
struct SineBlocks
{
    explicit SineBlocks (int preparedSize, int longSize = 1300)
        : normal (2, preparedSize), longer (2, longSize) {}

    /** Fills block k with the sine's continuation and runs it through the processor's audio callback. */
    void run (juce::AudioProcessor& processor, int k)
    {
        auto& buffer = k % 3 == 0 ? longer : normal;

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (c, i, 0.3f * std::sin (0.01f * (float) (k * 512 + i)));

        processor.processBlock (buffer, midi);
    }

    juce::AudioBuffer<float> normal, longer;
    juce::MidiBuffer midi;
};
} // namespace fervor::test
