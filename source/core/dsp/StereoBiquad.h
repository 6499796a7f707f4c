#pragma once

// One biquad design run on two channels at once: the channels' feedback chains interleave in one
// loop instead of waiting on each other. Per channel the arithmetic is juce::IIRFilter's, state
// snapped to zero at the end of each block as there, so the output is the same to the bit.

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

class StereoBiquad
{
public:
    void setCoefficients (const juce::IIRCoefficients& newCoefficients) noexcept
    {
        coefficients = newCoefficients;
        active = true;
    }

    void reset() noexcept { state = {}; }

    /** Filters the two channels in place. */
    void process (float* left, float* right, int numSamples) noexcept
    {
        if (! active)
            return;

        const auto* c = coefficients.coefficients;
        const auto c0 = c[0], c1 = c[1], c2 = c[2], c3 = c[3], c4 = c[4];
        auto l1 = state[0], l2 = state[1], r1 = state[2], r2 = state[3];

        for (int i = 0; i < numSamples; ++i)
        {
            const auto inL = left[i], inR = right[i];
            const auto outL = c0 * inL + l1;
            const auto outR = c0 * inR + r1;
            left[i] = outL;
            right[i] = outR;
            l1 = c1 * inL - c3 * outL + l2;
            r1 = c1 * inR - c3 * outR + r2;
            l2 = c2 * inL - c4 * outL;
            r2 = c2 * inR - c4 * outR;
        }

        JUCE_SNAP_TO_ZERO (l1);
        JUCE_SNAP_TO_ZERO (l2);
        JUCE_SNAP_TO_ZERO (r1);
        JUCE_SNAP_TO_ZERO (r2);
        state = { l1, l2, r1, r2 };
    }

private:
    juce::IIRCoefficients coefficients;
    std::array<float, 4> state {};
    bool active = false;
};
