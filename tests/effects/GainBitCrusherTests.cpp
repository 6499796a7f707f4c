// The gain stage: decibels to linear gain, a change ramped across one block, -100 dB silent.
// The bit crusher: samples move toward zero onto steps of 2^-bits, the sample-and-hold groups run
// on across blocks, the noise is Gaussian and fresh in every block, "Spread" scales the side.

#include "ModulatedEffectRig.h"
#include "support/ProcessorWaits.h"

#include "effects/BitCrusherProcessor.h"
#include "effects/GainProcessor.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
using namespace fervor::test;

constexpr double rate = 48000.0;

std::vector<float> constant (int n, float value) { return std::vector<float> ((size_t) n, value); }

//==============================================================================
TEST (Gain, PlusTwentyFourDecibelsIsFifteenPointEightFiveTimes)
{
    GainProcessor gain;
    EffectRig rig (gain, rate);
    gain.getParam (GainProcessor::gainIndex)->setPlainValue (24.0f);

    rig.runStereo (constant (512, 0.01f));   // the ramp from the first block's fade-in
    const auto out = rig.runStereo (constant (512, 0.01f));

    for (const auto& channel : out)
        for (const auto v : channel)
            ASSERT_NEAR (v / 0.01f, 15.8489f, 0.001f);
}

TEST (Gain, AChangeRampsAcrossTheNextBlockWithoutAStep)
{
    GainProcessor gain;
    EffectRig rig (gain, rate);
    const auto first = rig.runStereo (constant (512, 0.5f));

    // A new instance fades in from silence over its first block.
    EXPECT_NEAR (first[0][0], 0.0f, 1.0e-6f);
    EXPECT_NEAR (first[0][511], 0.5f, 0.002f);

    hostSetPlain (gain, GainProcessor::gainIndex, -100.0f);
    const auto fading = rig.runStereo (constant (512, 0.5f));
    EXPECT_NEAR (fading[0][0], 0.5f, 1.0e-6f);
    EXPECT_LT (largestStep (fading[0], 0, 512), 0.5 / 500.0);
    EXPECT_LT (std::abs (fading[0][511]), 0.002f);

    const auto silent = rig.runStereo (constant (512, 0.5f));
    EXPECT_EQ (rmsOf (silent[0], 0, 512), 0.0);
    EXPECT_EQ (rmsOf (silent[1], 0, 512), 0.0);
}

//==============================================================================
/** A crusher that adds no noise and leaves the stereo image alone, fully wet. */
std::unique_ptr<BitCrusherProcessor> plainCrusher (float bits, float hold)
{
    auto crusher = std::make_unique<BitCrusherProcessor>();
    crusher->mixParam.setNormalisedValue (1.0f, false, 0.0);
    crusher->getParam (BitCrusherProcessor::noiseIndex)->setPlainValue (-100.0f);
    crusher->getParam (BitCrusherProcessor::spreadIndex)->setPlainValue (100.0f);
    crusher->getParam (BitCrusherProcessor::bitsIndex)->setPlainValue (bits);
    // Straight into the value object: the parameter's own path truncates whole numbers after the
    // skew, which turns some of them into the one below.
    crusher->getParam (BitCrusherProcessor::rateReductionIndex)->getValueObject()->setValue (hold);
    return crusher;
}

TEST (BitCrusher, SamplesMoveTowardZeroOntoStepsOfTwoToTheMinusBits)
{
    {
        auto crusher = plainCrusher (2.0f, 1.0f);
        EffectRig rig (*crusher, rate);
        const auto out = rig.run ({ { 0.3f, -0.3f, 0.2f, 0.26f, -0.74f }, { 0.3f, -0.3f, 0.2f, 0.26f, -0.74f } });
        EXPECT_EQ (out[0], (std::vector<float> { 0.25f, -0.25f, 0.0f, 0.25f, -0.5f }));
        EXPECT_EQ (out[1], out[0]);
    }

    // A slow ramp through 2..12 bits: the levels it lands on are exactly the multiples of the
    // step, and it passes through every one of them.
    for (const float bits : { 2.0f, 4.0f, 8.0f, 12.0f })
    {
        SCOPED_TRACE (bits);
        auto crusher = plainCrusher (bits, 1.0f);
        EffectRig rig (*crusher, rate);
        const int n = 48000;
        std::vector<float> ramp ((size_t) n);

        for (int i = 0; i < n; ++i)
            ramp[(size_t) i] = -0.9f + 1.8f * (float) i / (float) n;

        const auto out = rig.runStereo (ramp);
        const double step = std::exp2 (-bits);
        std::set<float> levels (out[0].begin(), out[0].end());

        for (const auto v : levels)
            ASSERT_NEAR (std::remainder ((double) v, step), 0.0, 1.0e-9) << v;

        EXPECT_NEAR (largestStep (out[0], 0, n), step, 1.0e-6);
        EXPECT_NEAR ((double) levels.size(), 1.8 / step, 2.0);
    }

    // At 24 bits the step is 2^-24: a sample already on the grid passes unchanged.
    auto fine = plainCrusher (24.0f, 1.0f);
    EffectRig fineRig (*fine, rate);
    const float onGrid = 0.25f + std::exp2 (-24.0f);
    EXPECT_EQ (fineRig.runStereo ({ onGrid })[0][0], onGrid);
}

TEST (BitCrusher, RateReductionHoldsGroupsThatRunOnAcrossBlocks)
{
    for (const int hold : { 1, 4, 7 })
    {
        for (const int blockSize : { 5, 64, 512 })
        {
            SCOPED_TRACE ("hold " + std::to_string (hold) + ", blocks of " + std::to_string (blockSize));
            auto crusher = plainCrusher (24.0f, (float) hold);
            ASSERT_EQ (crusher->getParam (BitCrusherProcessor::rateReductionIndex)->getPlainValue(), (float) hold);
            EffectRig rig (*crusher, rate, 512);
            const auto in = whiteNoise (2048, 3, 0.5f);
            const auto out = rig.run ({ in, in }, blockSize)[0];

            for (int i = 0; i < (int) in.size(); ++i)
            {
                const int groupStart = i - i % hold;
                ASSERT_NEAR (out[(size_t) i], in[(size_t) groupStart], 1.0e-6f) << i;
            }
        }
    }
}

TEST (BitCrusher, ANewCrusherIsAudibleAtEightBits)
{
    BitCrusherProcessor crusher;
    crusher.mixParam.setNormalisedValue (1.0f, false, 0.0);
    EXPECT_EQ (crusher.getParam (BitCrusherProcessor::bitsIndex)->getPlainValue(), 8.0f);

    EffectRig rig (crusher, rate);
    const auto in = sineWave (440.0, rate, 4800, 0.5);
    const auto out = rig.run ({ in, in });

    EXPECT_NEAR (rmsOf (out[0], 0, 4800) / rmsOf (in, 0, 4800), 1.0, 0.05);
}

TEST (BitCrusher, NoiseIsGaussianAndFreshInEveryBlock)
{
    juce::Random random (99);
    std::vector<float> table (100001);
    BitCrusherProcessor::fillNoiseTable (random, table.data(), (int) table.size());

    double sum = 0.0, squares = 0.0;
    int beyondTwoSigma = 0;

    for (const auto v : table)
    {
        sum += v;
        squares += (double) v * v;
        beyondTwoSigma += std::abs (v) > 2.0f ? 1 : 0;
    }

    const auto mean = sum / (double) table.size();
    EXPECT_NEAR (mean, 0.0, 0.02);
    EXPECT_NEAR (std::sqrt (squares / (double) table.size() - mean * mean), 1.0, 0.02);
    EXPECT_NEAR ((double) beyondTwoSigma / (double) table.size(), 0.0455, 0.005);   // the normal tails

    // In the effect: noise on a steady signal, with the filter wide open; two blocks differ.
    auto crusher = plainCrusher (24.0f, 1.0f);
    crusher->getParam (BitCrusherProcessor::noiseIndex)->setPlainValue (-20.0f);
    crusher->getParam (BitCrusherProcessor::filterEnabledIndex)->setPlainValue (0.0f);
    EffectRig rig (*crusher, rate, 256);
    const auto out = rig.runStereo (constant (512, 0.5f))[0];
    double difference = 0.0, level = 0.0;

    for (int i = 0; i < 256; ++i)
    {
        difference += std::abs (out[(size_t) i] - out[(size_t) i + 256]);
        level += std::abs (out[(size_t) i] - 0.5f);
    }

    EXPECT_GT (level / 256.0, 0.01);
    EXPECT_GT (difference / 256.0, 0.01);

    // Following the signal, silence stays silent once the filter's response to the last noise
    // has died away.
    const auto silent = rig.runStereo (constant (8192, 0.0f));
    EXPECT_LT (rmsOf (silent[0], 8192 - 1024, 1024), 1.0e-6);
}

TEST (BitCrusher, SpreadScalesTheSideSignal)
{
    const std::vector<float> left { 0.5f, 0.25f, -0.125f }, right { 0.0f, 0.5f, 0.375f };

    for (const float spread : { 0.0f, 100.0f, 200.0f })
    {
        SCOPED_TRACE (spread);
        auto crusher = plainCrusher (24.0f, 1.0f);
        crusher->getParam (BitCrusherProcessor::spreadIndex)->setPlainValue (spread);
        EffectRig rig (*crusher, rate);
        const auto out = rig.run ({ left, right });

        for (size_t i = 0; i < left.size(); ++i)
        {
            const float mid = 0.5f * (left[i] + right[i]), side = 0.5f * (right[i] - left[i]) * spread / 100.0f;
            EXPECT_FLOAT_EQ (out[0][i], mid - side);
            EXPECT_FLOAT_EQ (out[1][i], mid + side);
        }
    }
}

TEST (BitCrusher, ScopeGetsEveryTenthSampleOfEachChannel)
{
    auto crusher = plainCrusher (24.0f, 1.0f);
    EffectRig rig (*crusher, rate, 512);
    std::vector<float> ramp (1000);

    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = (float) i / 1024.0f;

    rig.run ({ ramp, ramp }, 15);
    std::vector<float> shown (100);
    ASSERT_EQ (crusher->scopeLeft.pop (shown.data(), 100), 100);

    for (int k = 0; k < 100; ++k)
        ASSERT_EQ (shown[(size_t) k], ramp[(size_t) (10 * k)]);
}

TEST (BitCrusher, ALoadedStateKeepsTheFixedRanges)
{
    BitCrusherProcessor original;
    original.getParam (BitCrusherProcessor::bitsIndex)->getValueObject()->setFullAndCurrentRange (0.0f, 64.0f);
    juce::MemoryBlock chunk;
    original.getStateInformation (chunk);

    BitCrusherProcessor restored;
    restored.setStateInformation (chunk.getData(), (int) chunk.getSize());
    ASSERT_TRUE (waitUntilIdle (restored));
    EXPECT_EQ (restored.getParam (BitCrusherProcessor::bitsIndex)->getFullRangeStart(), 2.0f);
    EXPECT_EQ (restored.getParam (BitCrusherProcessor::bitsIndex)->getFullRangeEnd(), 24.0f);
    EXPECT_EQ (restored.getParam (BitCrusherProcessor::rateReductionIndex)->getFullRangeEnd(), 200.0f);
}
} // namespace
