#pragma once

// One biquad section with juce::IIRFilter's arithmetic (transposed direct form II in single
// precision, state snapped to zero at the end of each block), so a loop that runs it sample by
// sample gives the same output to the bit. Callers run it inside their own loops: beside another
// channel's section, or beside the work that generates the signal, so the feedback chains overlap.

#include <juce_audio_basics/juce_audio_basics.h>

struct JuceBiquad
{
    float c0 = 0.0f, c1 = 0.0f, c2 = 0.0f, c3 = 0.0f, c4 = 0.0f;
    float v1 = 0.0f, v2 = 0.0f;

    void setCoefficients (const juce::IIRCoefficients& c) noexcept
    {
        c0 = c.coefficients[0];
        c1 = c.coefficients[1];
        c2 = c.coefficients[2];
        c3 = c.coefficients[3];
        c4 = c.coefficients[4];
    }

    void reset() noexcept { v1 = v2 = 0.0f; }

    float processSample (float in) noexcept
    {
        const float out = c0 * in + v1;
        v1 = c1 * in - c3 * out + v2;
        v2 = c2 * in - c4 * out;
        return out;
    }

    /** Filters a block in place and ends it. */
    void processSamples (float* samples, int numSamples) noexcept
    {
        // The section in a local, so that the stores into the block cannot alias its state.
        auto local = *this;
        for (int i = 0; i < numSamples; ++i)
            samples[i] = local.processSample (samples[i]);

        *this = local;
        endBlock();
    }

    /** Ends a block as juce::IIRFilter does: tiny state values become 0. */
    void endBlock() noexcept
    {
        JUCE_SNAP_TO_ZERO (v1);
        JUCE_SNAP_TO_ZERO (v2);
    }
};
