#pragma once

// Test signals and measurements shared by the DSP layer's own tests (plain JUCE buffers, no
// processors).

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace dsptest
{
constexpr double twoPi = 6.283185307179586;

inline juce::AudioBuffer<float> silence (int length, int channels = 2)
{
    juce::AudioBuffer<float> b (channels, length);
    b.clear();
    return b;
}

/** Sample i holds i on channel 0 and -i on channel 1: an interpolated read shows the position it
    came from. */
inline juce::AudioBuffer<float> indexed (int length)
{
    juce::AudioBuffer<float> b (2, length);

    for (int i = 0; i < length; ++i)
    {
        b.setSample (0, i, (float) i);
        b.setSample (1, i, (float) -i);
    }

    return b;
}

/** Uniform noise in -0.5 .. 0.5, different on each channel. */
inline juce::AudioBuffer<float> noise (int length, unsigned seed = 1)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    juce::AudioBuffer<float> b (2, length);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            b.setSample (ch, i, dist (rng));

    return b;
}

/** A sine at a frequency in cycles per sample; channel 1 leads by phaseStep x its channel number. */
inline juce::AudioBuffer<float> sine (int length, double cyclesPerSample, float amplitude = 0.5f,
                                      double phaseStep = twoPi / 4)
{
    juce::AudioBuffer<float> b (2, length);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            b.setSample (ch, i, amplitude * (float) std::sin (twoPi * cyclesPerSample * i + ch * phaseStep));

    return b;
}

/** Largest change of slope (second difference) over samples start .. end - 1 of a channel: a
    click or a jump shows as a spike far above a smooth signal's. */
inline double largestSlopeChange (const juce::AudioBuffer<float>& b, int channel, int start, int end)
{
    double largest = 0.0;

    for (int i = start + 2; i < end; ++i)
        largest = std::max (largest, std::abs ((double) b.getSample (channel, i) - 2.0 * b.getSample (channel, i - 1)
                                               + b.getSample (channel, i - 2)));
    return largest;
}
} // namespace dsptest
