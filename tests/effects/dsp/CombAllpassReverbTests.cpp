// The stretch-wise reverb against the framework's own, sample by sample: the same output to the
// bit at several rates and host block sizes, through parameter glides, freeze, width and level
// changes and a reset.

#include <gtest/gtest.h>
#include "effects/dsp/CombAllpassReverb.h"

#include <cstring>
#include <random>
#include <vector>

namespace
{
struct Step
{
    int atBlock;
    juce::Reverb::Parameters settings;
    bool reset = false;
};

juce::Reverb::Parameters settingsOf (float room, float damping, float wet, float dry, float width, float freeze)
{
    juce::Reverb::Parameters p;
    p.roomSize = room;
    p.damping = damping;
    p.wetLevel = wet;
    p.dryLevel = dry;
    p.width = width;
    p.freezeMode = freeze;
    return p;
}

/** Runs both reverbs over the same noise (a burst, then silence for the tail) in blocks of a
    size and counts the samples that differ in any bit. */
int differingSamples (double rate, int blockSize, const std::vector<Step>& steps)
{
    juce::Reverb reference;
    CombAllpassReverb ours;
    reference.setSampleRate (rate);
    ours.setSampleRate (rate);

    const int numSamples = (int) (0.75 * rate);
    std::mt19937 rng (5);
    std::uniform_real_distribution<float> noise (-0.7f, 0.7f);
    std::vector<float> left ((size_t) numSamples), right ((size_t) numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        const bool burst = i < numSamples / 3;
        left[(size_t) i] = burst ? noise (rng) : 0.0f;
        right[(size_t) i] = burst ? noise (rng) : 0.0f;
    }

    auto refLeft = left, refRight = right;
    int differing = 0;

    for (int start = 0, block = 0; start < numSamples; start += blockSize, ++block)
    {
        for (const auto& step : steps)
        {
            if (step.atBlock != block)
                continue;

            reference.setParameters (step.settings);
            ours.setParameters (step.settings);

            if (step.reset)
            {
                reference.reset();
                ours.reset();
            }
        }

        const auto n = std::min (blockSize, numSamples - start);
        reference.processStereo (refLeft.data() + start, refRight.data() + start, n);
        ours.processStereo (left.data() + start, right.data() + start, n);
    }

    for (size_t i = 0; i < left.size(); ++i)
        differing += (std::memcmp (&left[i], &refLeft[i], sizeof (float)) != 0)
                   + (std::memcmp (&right[i], &refRight[i], sizeof (float)) != 0);

    // Not a silent comparison: the reverb rang.
    EXPECT_GT (std::abs (refLeft[(size_t) numSamples / 2]) + std::abs (refRight[(size_t) numSamples / 2]), 0.0f);
    return differing;
}
} // namespace

TEST (CombAllpassReverb, EqualsTheFrameworksReverbToTheBit)
{
    // Changes every few blocks: each one glides over 10 ms.
    const std::vector<Step> changes = {
        { 0, settingsOf (0.5f, 0.5f, 1.0f, 0.0f, 0.5f, 0.0f) },
        { 3, settingsOf (0.9f, 0.2f, 0.8f, 0.3f, 1.0f, 0.0f) },
        { 9, settingsOf (0.1f, 0.9f, 1.0f, 0.0f, 0.0f, 0.0f) },
        { 20, settingsOf (0.7f, 0.4f, 1.0f, 0.5f, 0.7f, 1.0f) },   // frozen
        { 40, settingsOf (0.7f, 0.4f, 1.0f, 0.0f, 0.7f, 0.0f) },
        { 60, settingsOf (0.3f, 0.6f, 0.6f, 0.2f, 0.3f, 0.0f), true },
    };

    const struct
    {
        double rate;
        int blockSize;
    } cases[] = { { 48000.0, 512 }, { 48000.0, 1 }, { 48000.0, 7 }, { 44100.0, 64 }, { 96000.0, 4096 },
                  { 22050.0, 333 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.rate) + " Hz, blocks of " + std::to_string (c.blockSize));
        // Steps count blocks: with tiny blocks they come early, which only glides more often.
        EXPECT_EQ (differingSamples (c.rate, c.blockSize, changes), 0);
    }
}
