// The delay measured by its sound: where an impulse's echoes land for a tempo, a time and an
// offset (long settings at slow tempi wrap inside the ring), the pan law, click-free time and
// offset changes, a pause that empties the rings, the runaway guard and the older "Mix" level.

#include "ModulatedEffectRig.h"
#include "support/ProcessorWaits.h"

#include "effects/DelayProcessor.h"

#include <gtest/gtest.h>


namespace
{
using namespace fervor::test;
using D = DelayProcessor;

/** Line 1 alone at 0 dB, centred, with its filter stage off; line 2 and the dry signal at -80 dB. */
std::unique_ptr<DelayProcessor> makeBareDelay()
{
    auto delay = std::make_unique<DelayProcessor>();
    delay->getParam (D::wetIndex)->setPlainValue (0.0f);
    delay->getParam (D::dryIndex)->setPlainValue (-80.0f);
    delay->getParam (D::lineIndex (0, D::gainParam))->setPlainValue (0.0f);
    delay->getParam (D::lineIndex (0, D::feedbackParam))->setPlainValue (0.0f);
    delay->getParam (D::lineIndex (1, D::gainParam))->setPlainValue (-80.0f);

    for (int line = 0; line < D::numLines; ++line)
        delay->getLine (line).filter.enabledParam.setPlainValue (0.0f);

    return delay;
}

std::vector<float> impulseAt (int position, int length, float height = 1.0f)
{
    std::vector<float> s ((size_t) length, 0.0f);
    s[(size_t) position] = height;
    return s;
}

/** The first sample at or after start whose magnitude exceeds the threshold; -1 when none does. */
int firstAbove (const std::vector<float>& s, int start, float threshold)
{
    for (int i = start; i < (int) s.size(); ++i)
        if (std::abs (s[(size_t) i]) > threshold)
            return i;

    return -1;
}

double barMs (double bpm, int numerator) { return 60.0 / bpm * numerator * 1000.0; }

/** The sample a distance in milliseconds reaches at a rate (a fraction reads from one further back). */
int distanceInSamples (double ms, double rate) { return (int) std::ceil ((double) (float) (rate / 1000.0) * ms); }

//==============================================================================
struct EchoCase
{
    double bpm;
    int numerator;
    float time, offset;   // measures
    double rate;
    int block;
};

TEST (Delay, AnImpulsesEchoLandsAtTheSampleTheTempoGives)
{
    const EchoCase cases[] = {
        { 120.0, 4, 0.5f, 0.0f, 48000.0, 512 },       // 48000 samples
        { 120.0, 4, 0.25f, 0.125f, 44100.0, 480 },    // time plus offset
        { 97.0, 3, 0.25f, 0.0f, 48000.0, 64 },        // a fraction of a sample
        { 60.0, 12, 0.5f, 0.25f, 48000.0, 512 },      // 9 s: many laps of the ring
        { 60.0, 12, 0.5f, 0.5f, 48000.0, 512 },       // 12 s: held inside the 10 s ring
        { 999.0, 4, 1.0f / 64.0f, 0.0f, 48000.0, 512 }, // shorter than a block: one block
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.bpm << " bpm " << c.numerator << "/x, time " << c.time << " offset " << c.offset
                                         << " at " << c.rate << " in blocks of " << c.block);
        auto delay = makeBareDelay();
        delay->getParam (D::lineIndex (0, D::timeParam))->setPlainValue (c.time);
        delay->getParam (D::lineIndex (0, D::offsetParam))->setPlainValue (c.offset);

        EffectRig rig (*delay, c.rate, c.block, c.bpm);
        rig.numerator = c.numerator;

        const double ms = barMs (c.bpm, c.numerator) * (c.time + c.offset);
        const int ringLength = (int) (c.rate * DelayLine::ringSeconds);
        int expected = distanceInSamples (ms, c.rate);

        if (expected > ringLength - c.block)
            expected = ringLength - c.block;

        expected = std::max (expected, c.block);

        // Run the ring round several times first, so the impulse meets wrapped indices.
        const int warmUp = 3 * ringLength + 777;
        rig.runStereo (std::vector<float> ((size_t) warmUp, 0.0f));

        const int at = 1000;
        const auto out = rig.runStereo (impulseAt (at, at + expected + 4 * c.block));

        EXPECT_EQ (firstAbove (out[0], at + 1, 0.1f), at + expected);
        EXPECT_EQ (firstAbove (out[1], at + 1, 0.1f), at + expected);
    }
}

TEST (Delay, FeedbackRepeatsTheEchoOneTimeApart)
{
    auto delay = makeBareDelay();
    delay->getParam (D::lineIndex (0, D::timeParam))->setPlainValue (0.25f);
    delay->getParam (D::lineIndex (0, D::offsetParam))->setPlainValue (0.125f);
    delay->getParam (D::lineIndex (0, D::feedbackParam))->setPlainValue (50.0f);
    EffectRig rig (*delay, 48000.0, 512, 120.0);
    rig.runStereo (std::vector<float> (4096, 0.0f));

    const int at = 100;
    const auto out = rig.runStereo (impulseAt (at, 100000));

    // Offset plus time to the first echo, then a time (24000) to each repeat, at half the level.
    const int first = firstAbove (out[0], at + 1, 0.1f);
    ASSERT_EQ (first, at + 36000);
    const int second = firstAbove (out[0], first + 1, 0.1f);
    ASSERT_EQ (second, first + 24000);
    EXPECT_NEAR (out[0][(size_t) second] / out[0][(size_t) first], 0.5f, 1.0e-3f);
}

TEST (Delay, PanLawAtTheCentreAndTheExtremes)
{
    struct PanCase { float pan; double leftDb, rightDb; };
    const PanCase cases[] = { { 0.0f, -3.0, -3.0 }, { -100.0f, 0.0, -24.0 }, { 100.0f, -24.0, 0.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.pan);
        auto delay = makeBareDelay();
        delay->getParam (D::lineIndex (0, D::timeParam))->setPlainValue (0.125f);
        delay->getParam (D::lineIndex (0, D::panParam))->setPlainValue (c.pan);
        EffectRig rig (*delay, 48000.0, 512, 120.0);
        rig.runStereo (std::vector<float> (4096, 0.0f));

        // An impulse on the left only: the echo is summed to mono and then placed.
        const auto out = rig.run ({ impulseAt (100, 20000), std::vector<float> (20000, 0.0f) });
        const auto echo = (size_t) (100 + 12000);

        EXPECT_NEAR (gainToDecibels (std::abs (out[0][echo])), c.leftDb, 0.01);
        EXPECT_NEAR (gainToDecibels (std::abs (out[1][echo])), c.rightDb, 0.01);
    }
}

TEST (Delay, TheFilterStageShapesTheEchoAroundItsFreq)
{
    // Line 1's band-pass sits at its "Freq" (3000 Hz): a tone there echoes far louder than one
    // a decade below.
    std::vector<double> echoes;

    for (const double hz : { 3000.0, 300.0 })
    {
        auto delay = makeBareDelay();
        delay->getLine (0).filter.enabledParam.setPlainValue (1.0f);
        delay->getParam (D::lineIndex (0, D::lfoAmountParam))->setNormalisedValue (0.0f, false, 0.0);
        delay->getParam (D::lineIndex (0, D::timeParam))->setPlainValue (0.125f);
        EffectRig rig (*delay, 48000.0, 512, 120.0);

        const auto out = rig.runStereo (sineWave (hz, 48000.0, 48000, 0.3));
        echoes.push_back (rmsOf (out[0], 24000, 12000));
    }

    EXPECT_NEAR (gainToDecibels (echoes[0] / (0.3 * std::sqrt (0.5) * std::sqrt (2.0))), 0.0, 3.0);
    EXPECT_LT (gainToDecibels (echoes[1] / echoes[0]), -12.0);
}

TEST (Delay, ChangingTheTimeOrOffsetCrossfadesWithoutAClick)
{
    for (const int moved : { (int) D::timeParam, (int) D::offsetParam })
    {
        SCOPED_TRACE (moved == D::timeParam ? "time" : "offset");
        auto delay = makeBareDelay();
        delay->getParam (D::lineIndex (0, D::timeParam))->setPlainValue (0.125f);
        EffectRig rig (*delay, 48000.0, 512, 120.0);

        const int length = 48000 * 3;
        const auto sine = sineWave (440.0, 48000.0, length, 0.4);
        const int changeAt = 512 * 100;

        rig.beforeBlock = [&] (int pos)
        {
            if (pos == changeAt)
                hostSetPlain (*delay, D::lineIndex (0, (D::LineParam) moved), moved == D::timeParam ? 0.25f : 0.0625f);
        };

        const auto out = rig.runStereo (sine);

        // The echo's largest step before the change is that of the sine itself; the change may
        // not add a larger one.
        const double calm = largestStep (out[0], 48000, changeAt);
        EXPECT_GT (calm, 0.01);
        EXPECT_LE (largestStep (out[0], changeAt - 512, changeAt + 2048), calm * 1.05);

        // The echo comes from the new distance afterwards (both input channels, centred: x 1.414).
        const int newDistance = moved == D::timeParam ? 24000 : 6000 + 12000;

        for (int i = changeAt + 30000; i < changeAt + 30100; ++i)
            ASSERT_NEAR (out[0][(size_t) i], std::sqrt (2.0f) * sine[(size_t) (i - newDistance)], 1.0e-3f) << i;
    }
}

TEST (Delay, APauseOfMoreThanHalfASecondEmptiesTheRings)
{
    for (const double pauseMs : { 400.0, 600.0 })
    {
        SCOPED_TRACE (pauseMs);
        auto delay = makeBareDelay();
        delay->getParam (D::lineIndex (0, D::timeParam))->setPlainValue (0.125f);   // 12000 samples

        double now = 1000.0;
        delay->wallClockMs = [&now] { return now; };

        EffectRig rig (*delay, 48000.0, 512, 120.0);
        rig.runStereo (impulseAt (100, 5120));

        // The audio stops for a while, then runs on.
        now += pauseMs;
        const auto out = rig.runStereo (std::vector<float> (12000, 0.0f));
        const bool echoHeard = firstAbove (out[0], 0, 0.1f) >= 0;

        EXPECT_EQ (echoHeard, pauseMs <= D::pauseMs);
    }
}

TEST (Delay, FullFeedbackNeverRunsAway)
{
    auto delay = makeBareDelay();
    delay->getParam (D::lineIndex (0, D::timeParam))->setPlainValue (1.0f / 64.0f);
    delay->getParam (D::lineIndex (0, D::feedbackParam))->setPlainValue (100.0f);
    EffectRig rig (*delay, 48000.0, 512, 120.0);

    // A steady input piles up on every lap until the guard clears everything.
    const auto out = rig.runStereo (std::vector<float> (48000 * 4, 0.5f));
    bool cleared = false;

    for (size_t i = 0; i < out[0].size(); ++i)
    {
        ASSERT_TRUE (std::isfinite (out[0][i]) && std::abs (out[0][i]) <= D::runawayLevel) << i;
        cleared = cleared || (i > 0 && out[0][i] == 0.0f && out[0][i - 1] == 0.0f);
    }

    EXPECT_TRUE (cleared);
}

TEST (Delay, AnOlderStatesMixBecomesTheWetLevel)
{
    auto delay = std::make_unique<DelayProcessor>();
    auto state = delay->getState (false);
    ASSERT_FALSE (state.getChildWithName ("Mix").isValid());

    juce::ValueTree mix ("Mix");
    mix.setProperty ("value", 50.0, nullptr);
    state.appendChild (mix, nullptr);

    auto restored = std::make_unique<DelayProcessor>();
    restored->applyState (state, false);
    ASSERT_TRUE (waitUntilIdle (*restored));

    EXPECT_NEAR (restored->getParam (D::wetIndex)->getNormalisedValue(), 0.5f, 1.0e-4f);
    EXPECT_EQ (restored->getParam (D::wetIndex)->getUnits(), "dB");
}

} // namespace
