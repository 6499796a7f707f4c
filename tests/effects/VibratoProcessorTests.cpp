// The vibrato measured by its sound: ring lengths that follow the tempo (a bar, a sixteenth
// note), the width stage, a pitch swing that grows with the depth, and the feedback echo one
// sixteenth note later.

#include "ModulatedEffectRig.h"

#include "effects/VibratoProcessor.h"

#include <gtest/gtest.h>

namespace
{
using namespace fervor::test;
using V = VibratoProcessor;

/** The vibrato with its depth in milliseconds and its rate in Hz. */
std::unique_ptr<V> makeVibrato (float depthMs, float rateHz, float feedback = 0.0f)
{
    // Beat quantisation is switched off before the values are set, so that the numbers count as
    // milliseconds and hertz and not as note lengths tied to the tempo.
    auto v = std::make_unique<V>();
    auto* depth = v->getParam (V::depthIndex);
    depth->setBeatQuantisation (0);
    depth->setPlainValue (depthMs);
    auto* freq = v->getParam (V::freqIndex);
    freq->setBeatQuantisation (0);
    freq->setUnits ("Hz");
    freq->setPlainValue (rateHz);
    v->getParam (V::feedbackIndex)->setPlainValue (feedback);
    return v;
}

TEST (Vibrato, TheRingsFollowTheTempo)
{
    V vibrato;
    EffectRig rig (vibrato, 48000.0, 512, 120.0);
    // The ring lengths are read after audio has run, since the tempo reaches the effect through
    // the rig; the same holds after the change below.
    rig.runStereo (std::vector<float> (2048, 0.0f));

    // A bar of four beats at 120 bpm lasts 2 s, or 96000 samples, and a sixteenth of that is 6000.
    EXPECT_EQ (vibrato.getDelayLength(), 96000);
    EXPECT_EQ (vibrato.getFeedbackLength(), 6000);   // a sixteenth note: 125 ms

    rig.tempo = 999.0;
    rig.runStereo (std::vector<float> (2048, 0.0f));
    // At 999 bpm the bar is 11531 samples after truncation, and the integer division by 16 gives
    // 720.
    const int bar = (int) (60.0 / 999.0 * 4.0 * 48000.0);
    EXPECT_EQ (vibrato.getFeedbackLength(), bar / 16);
    EXPECT_GE (vibrato.getDelayLength(), 2048);
}

TEST (Vibrato, SpreadScalesTheSideOfTheWetSignal)
{
    const int length = 24000;
    // Different tones left and right give the signal a side part; with equal channels the width
    // checks would compare zeros.
    const Channels input { sineWave (300.0, 48000.0, length, 0.4), sineWave (500.0, 48000.0, length, 0.3) };
    std::vector<Channels> outs;

    for (const float spread : { 0.0f, 100.0f, 200.0f })
    {
        auto v = makeVibrato (2.0f, 3.0f);
        v->getParam (V::spreadIndex)->setPlainValue (spread);
        EffectRig rig (*v, 48000.0, 512, 120.0);
        outs.push_back (rig.run (input));
    }

    for (int i = 4096; i < length; ++i)
    {
        const auto at = (size_t) i;
        ASSERT_EQ (outs[0][0][at], outs[0][1][at]) << i;   // 0 %: mono

        const float mid1 = outs[1][0][at] + outs[1][1][at], side1 = outs[1][1][at] - outs[1][0][at];
        const float mid2 = outs[2][0][at] + outs[2][1][at], side2 = outs[2][1][at] - outs[2][0][at];
        // From 100 % to 200 % the sum of the channels stays and their difference doubles. At 0 %
        // each channel is half the sum.
        ASSERT_NEAR (mid2, mid1, 1.0e-5f) << i;
        ASSERT_NEAR (side2, 2.0f * side1, 1.0e-5f) << i;
        ASSERT_NEAR (outs[0][0][at], 0.5f * mid1, 1.0e-5f) << i;
    }
}

/** The largest and smallest pitch (Hz) of a sine, from the spacing of its rising zero crossings. */
std::pair<double, double> pitchRange (const std::vector<float>& s, int start, double rate)
{
    double lowest = 1.0e9, highest = 0.0, previous = -1.0;

    for (int i = start + 1; i < (int) s.size(); ++i)
    {
        if (s[(size_t) i - 1] < 0.0f && s[(size_t) i] >= 0.0f)
        {
            // Interpolates between the two samples: from -0.1 to 0.3 the crossing lies 0.1 / 0.4 =
            // 0.25 of a sample after the first. The divisor cannot be 0, because the first is
            // negative and the second is not.
            const double crossing = i - 1 + s[(size_t) i - 1] / (s[(size_t) i - 1] - s[(size_t) i]);

            if (previous >= 0.0)
            {
                const double hz = rate / (crossing - previous);
                lowest = std::min (lowest, hz);
                highest = std::max (highest, hz);
            }

            previous = crossing;
        }
    }

    // With fewer than two crossings the start values come back, lowest 1e9 and highest 0.
    return { lowest, highest };
}

TEST (Vibrato, ThePitchSwingGrowsWithTheDepth)
{
    std::vector<double> swings;

    for (const float depth : { 1.0f, 2.0f, 4.0f })
    {
        auto v = makeVibrato (depth, 4.0f);
        EffectRig rig (*v, 48000.0, 512, 120.0);
        const auto out = rig.runStereo (sineWave (1000.0, 48000.0, 48000, 0.5));
        const auto [low, high] = pitchRange (out[0], 4800, 48000.0);

        // Symmetric about the input's pitch.
        EXPECT_NEAR (0.5 * (low + high), 1000.0, 2.0) << depth;
        swings.push_back (high - low);
    }

    // A clear swing at the smallest depth keeps the ratios below from comparing noise.
    EXPECT_GT (swings[0], 10.0);
    EXPECT_NEAR (swings[1] / swings[0], 2.0, 0.15);
    EXPECT_NEAR (swings[2] / swings[1], 2.0, 0.15);
}

TEST (Vibrato, FeedbackEchoesOneSixteenthNoteLater)
{
    for (const float feedback : { 0.0f, 50.0f })
    {
        SCOPED_TRACE (feedback);
        // The tiny depth and slow rate leave the burst almost unmoved, so fixed windows can
        // measure it.
        auto v = makeVibrato (0.05f, 0.1f, feedback);
        EffectRig rig (*v, 48000.0, 512, 120.0);
        rig.runStereo (std::vector<float> (4096, 0.0f));

        std::vector<float> burst (24000, 0.0f);
        for (int i = 0; i < 200; ++i)
            burst[(size_t) (1000 + i)] = 0.5f;

        const auto out = rig.runStereo (burst);
        const double first = rmsOf (out[0], 1000, 200);
        const double echo = rmsOf (out[0], 1000 + 6000, 200);
        const double second = rmsOf (out[0], 1000 + 12000, 200);

        EXPECT_NEAR (first, 0.5, 0.05);
        // At 50 % the burst of 0.5 returns at about 0.25 after 6000 samples and 0.125 after 12000;
        // at 0 % both windows must be nearly silent.
        EXPECT_NEAR (echo, first * feedback / 100.0, 0.02);
        EXPECT_NEAR (second, first * std::pow (feedback / 100.0, 2.0), 0.02);
    }
}
} // namespace
