#pragma once

// One biquad design run on two channels at once: the channels' feedback chains interleave in one
// loop instead of waiting on each other. Per channel the arithmetic is juce::IIRFilter's, so the
// output is the same to the bit.

#include "core/dsp/JuceBiquad.h"

class StereoBiquad
{
public:
    void setCoefficients (const juce::IIRCoefficients& newCoefficients) noexcept
    {
        left.setCoefficients (newCoefficients);
        right.setCoefficients (newCoefficients);
        active = true;
    }

    void reset() noexcept
    {
        left.reset();
        right.reset();
    }

    /** Filters the two channels in place. */
    void process (float* leftSamples, float* rightSamples, int numSamples) noexcept
    {
        if (! active)
            return;

        auto l = left, r = right;

        for (int i = 0; i < numSamples; ++i)
        {
            leftSamples[i] = l.processSample (leftSamples[i]);
            rightSamples[i] = r.processSample (rightSamples[i]);
        }

        l.endBlock();
        r.endBlock();
        left = l;
        right = r;
    }

private:
    JuceBiquad left, right;
    bool active = false;
};
