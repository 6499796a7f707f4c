#pragma once

// The generator's own: the blocks that WaveGenerator::renderTogether finishes side by side.

#include "synth/dsp/WaveGenerator.h"

struct WaveGenerator::SideBySide
{
    /** One generator's block: a steady sine to generate from its phase, or a wave already in its
        work buffer; either way high-passed there by its output filter. */
    struct Lane
    {
        WaveGenerator* owner = nullptr;
        bool sine = false;
        float phase = 0.0f, step = 0.0f;   // a sine's phase before the block, and its step
        float tail[3] {};                  // a sine's last three raw samples, the last one last
    };

    Lane lanes[maxTogether];
    int count = 0;

    void addSine (WaveGenerator& generator, float step) noexcept
    {
        jassert (count < maxTogether);
        lanes[count++] = { &generator, true, generator.phase, step, { 0.0f, 0.0f, generator.previousValue } };
    }

    void addFiltering (WaveGenerator& generator) noexcept
    {
        jassert (count < maxTogether);
        lanes[count++] = { &generator, false, 0.0f, 0.0f, {} };
    }

    /** Runs every lane over the block and hands each generator its results. */
    void finish (int numSamples) noexcept;

private:
   #if FERVOR_BLEP_GROUPS
    template <int numLanes, int numSines>
    void runLanes (float* const* samples, JuceBiquad** filters, int numSamples) noexcept;
    /** Runs the loop made for numLanes lanes and the given number of sines (at most numSines). */
    template <int numLanes, int numSines>
    void runLanes (float* const* samples, JuceBiquad** filters, int numSamples, int sines) noexcept;
   #endif
};
