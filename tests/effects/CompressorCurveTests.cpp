// The compressor's transfer curve as a table, the gain reduction it measures on steady sines, its
// attack and release timing on level steps, and the level histories.

#include "CompressorTestRig.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
using namespace fervor::test;
using Comp = CompressorProcessor;

//==============================================================================
struct CurveCase
{
    const char* what;
    int mode;
    float threshold, ratio, knee, levelDb;
    float expectedDb;
    float tolerance;
};

TEST (CompressorCurve, StaticCurveTable)
{
    const CurveCase cases[] = {
        { "down: above threshold",              Comp::downwardCompression, -15.0f, 1.0f, 0.0f,  -5.0f, 10.0f,   1.0e-4f },
        { "down: below threshold",              Comp::downwardCompression, -15.0f, 1.0f, 0.0f, -20.0f,  0.0f,   1.0e-4f },
        { "down: half ratio",                   Comp::downwardCompression, -20.0f, 0.5f, 0.0f,   0.0f, 10.0f,   1.0e-4f },
        { "up-comp: boosts below",              Comp::upwardCompression,   -15.0f, 0.5f, 0.0f, -35.0f, -10.0f,  1.0e-4f },
        { "up-comp: nothing above",             Comp::upwardCompression,   -15.0f, 0.5f, 0.0f,  -5.0f,  0.0f,   1.0e-4f },
        { "down-exp: attenuates below",         Comp::downwardExpansion,   -15.0f, 0.5f, 0.0f, -35.0f, 10.0f,   1.0e-4f },
        { "down-exp: nothing above",            Comp::downwardExpansion,   -15.0f, 0.5f, 0.0f,  -5.0f,  0.0f,   1.0e-4f },
        { "up-exp: boosts above",               Comp::upwardExpansion,     -15.0f, 0.5f, 0.0f,  -5.0f, -5.0f,   1.0e-4f },
        { "up-exp: nothing below",              Comp::upwardExpansion,     -15.0f, 0.5f, 0.0f, -25.0f,  0.0f,   1.0e-4f },
        { "ratio 0, down",                      Comp::downwardCompression, -30.0f, 0.0f, 0.5f,   0.0f,  0.0f,   1.0e-4f },
        { "ratio 0, up-comp",                   Comp::upwardCompression,   -30.0f, 0.0f, 0.5f, -60.0f,  0.0f,   1.0e-4f },
        { "ratio 0, down-exp",                  Comp::downwardExpansion,   -30.0f, 0.0f, 0.0f, -60.0f,  0.0f,   1.0e-4f },
        { "ratio 0, up-exp",                    Comp::upwardExpansion,     -30.0f, 0.0f, 0.0f, -10.0f,  0.0f,   1.0e-4f },
        { "knee: at the threshold",             Comp::downwardCompression, -15.0f, 1.0f, 0.5f, -15.0f,  3.0f,   1.0e-3f },
        { "knee: just inside, below",           Comp::downwardCompression, -15.0f, 1.0f, 0.5f, -26.85f, 0.0005f, 2.0e-4f },
        { "knee: outside, below",               Comp::downwardCompression, -15.0f, 1.0f, 0.5f, -26.95f, 0.0f,   1.0e-4f },
        { "knee: outside, above (hard curve)",  Comp::downwardCompression, -15.0f, 1.0f, 0.5f,  -3.05f, 11.95f, 1.0e-3f },
        { "knee: half ratio at the threshold",  Comp::downwardCompression, -20.0f, 0.5f, 1.0f, -20.0f,  3.0f,   1.0e-3f },
        { "knee: up-comp at the threshold",     Comp::upwardCompression,   -15.0f, 1.0f, 0.5f, -15.0f, -3.0f,   1.0e-3f },
        { "unknown mode",                       7,                         -15.0f, 1.0f, 0.5f,   0.0f,  0.0f,   1.0e-4f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_NEAR (Comp::computeGain (dbToLevel (c.levelDb), c.threshold, c.ratio, c.knee, c.mode), c.expectedDb, c.tolerance);
    }
}

TEST (CompressorCurve, SilenceCountsAsMinus200Decibels)
{
    EXPECT_NEAR (Comp::computeGain (0.0f, -15.0f, 1.0f, 0.0f, Comp::downwardExpansion), 185.0f, 1.0e-3f);
    EXPECT_NEAR (Comp::computeGain (-1.0f, -15.0f, 1.0f, 0.0f, Comp::downwardExpansion), 185.0f, 1.0e-3f);
}

TEST (CompressorCurve, KneeJoinsTheHardCurveWithoutSteps)
{
    for (int mode = 0; mode < 4; ++mode)
    {
        for (const auto knee : { 0.1f, 0.5f, 1.0f })
        {
            SCOPED_TRACE ("mode " + std::to_string (mode) + ", knee " + std::to_string (knee));
            float previous = Comp::computeGain (dbToLevel (-60.0f), -20.0f, 0.7f, knee, mode);
            float largestStep = 0.0f;

            for (float db = -60.0f; db <= 0.0f; db += 0.01f)
            {
                const auto g = Comp::computeGain (dbToLevel (db), -20.0f, 0.7f, knee, mode);
                largestStep = std::max (largestStep, std::abs (g - previous));
                previous = g;
            }

            // The slope is at most the ratio: 0.7 dB per dB, here 0.007 dB per step.
            EXPECT_LT (largestStep, 0.01f);
        }
    }
}

TEST (CompressorCurve, MemberCurveFollowsTheParameters)
{
    CompressorRig rig;
    rig.set (Comp::thresholdParam, -30.0f);
    rig.set (Comp::ratioParam, 0.5f);
    rig.set (Comp::kneeParam, 0.0f);
    ASSERT_TRUE (pumpUntil ([&] { return rig.comp.curveNeedsUpdate.load(); }));
    rig.comp.curveNeedsUpdate = false;
    rig.set (Comp::ratioParam, 0.25f);

    // The editor hears of the change from the message thread, with no audio running, and the
    // curve reads the parameters themselves.
    EXPECT_TRUE (pumpUntil ([&] { return rig.comp.curveNeedsUpdate.load(); }));
    EXPECT_NEAR (rig.comp.computeGain (dbToLevel (-10.0f)), 5.0f, 1.0e-3f);

    rig.comp.compressorMode = Comp::downwardExpansion;
    EXPECT_NEAR (rig.comp.computeGain (dbToLevel (-50.0f)), 5.0f, 1.0e-3f);
}

//==============================================================================
struct SineCase
{
    int mode;
    float threshold, ratio, knee, amplitude;
};

// A steady sine: the RMS detector settles on the sine's RMS, so the measured gain is the curve's.
TEST (CompressorDetector, GainReductionOnASteadySineMatchesTheCurve)
{
    const SineCase cases[] = {
        { Comp::downwardCompression, -20.0f, 0.5f, 0.0f, 0.5f },
        { Comp::downwardCompression, -20.0f, 1.0f, 0.0f, 0.9f },
        { Comp::downwardCompression, -30.0f, 0.8f, 0.5f, 0.1f },
        { Comp::downwardCompression, -20.0f, 0.5f, 0.0f, 0.05f },
        { Comp::upwardCompression,   -20.0f, 0.5f, 0.0f, 0.02f },
        { Comp::downwardExpansion,   -20.0f, 0.5f, 0.0f, 0.02f },
        { Comp::upwardExpansion,     -30.0f, 0.3f, 0.0f, 0.3f },
        { Comp::downwardCompression, -15.0f, 1.0f, 1.0f, 0.25f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("mode " + std::to_string (c.mode) + ", amplitude " + std::to_string (c.amplitude));
        CompressorRig rig (48000.0, 512);
        rig.makePlain();
        rig.set (Comp::thresholdParam, c.threshold);
        rig.set (Comp::ratioParam, c.ratio);
        rig.set (Comp::kneeParam, c.knee);
        rig.set (Comp::windowParam, 480.0f);   // ten periods of 1 kHz: a ripple-free RMS
        rig.set (Comp::attackParam, 5.0f);
        rig.set (Comp::releaseParam, 50.0f);
        rig.comp.compressorMode = c.mode;
        rig.settle();

        const auto total = rig.samples (1.0);
        const auto sine = compressorSine (1000.0, rig.rate, total, c.amplitude);
        const auto out = rig.run ({ sine, sine });

        const auto window = rig.samples (0.25);
        const auto measuredDb = gainToDb (compressorRms (out[0], total - window, window) / compressorRms (sine, total - window, window));
        const auto expectedDb = -Comp::computeGain ((float) (c.amplitude / std::sqrt (2.0)), c.threshold, c.ratio, c.knee, c.mode);

        EXPECT_NEAR (measuredDb, expectedDb, 0.5);
        EXPECT_NEAR (gainToDb (compressorRms (out[1], total - window, window) / compressorRms (sine, total - window, window)), expectedDb, 0.5);
    }
}

TEST (CompressorDetector, BothChannelsMeasureAlikeWhenTheFirstBlockIsLoud)
{
    // The window rings are built at the first block; a loud first block must not leave either
    // channel's running sum short of what its ring holds.
    CompressorRig rig;
    rig.makePlain();
    rig.set (Comp::thresholdParam, -30.0f);
    rig.set (Comp::ratioParam, 0.5f);
    rig.set (Comp::windowParam, 480.0f);

    const auto total = rig.samples (1.5);
    const auto sine = compressorSine (1000.0, rig.rate, total, 0.5);
    const auto out = rig.run ({ sine, sine });
    const auto start = rig.samples (1.0), length = rig.samples (0.5);
    const auto expectedDb = -Comp::computeGain (0.5f / std::sqrt (2.0f), -30.0f, 0.5f, 0.0f, Comp::downwardCompression);

    EXPECT_NEAR (gainToDb (compressorRms (out[0], start, length) / compressorRms (sine, start, length)), expectedDb, 0.2);
    EXPECT_NEAR (gainToDb (compressorRms (out[1], start, length) / compressorRms (sine, start, length)), expectedDb, 0.2);
}

TEST (CompressorDetector, ChannelsOfOneSignalShareTheirDetectorOnlyWhileInStep)
{
    // Left and right are the same signal except for a louder right channel in the middle. Each
    // channel's gain must be what it would be with that channel on both sides: after the loud
    // stretch the right detector still releases while the left one never moved, so a shared
    // detector taken too early would show.
    const auto shared = getSharedData();
    auto& transport = shared->getPlayHead();
    const auto savedPosition = transport.getPositionInfo();
    auto playing = savedPosition;
    playing.setIsPlaying (true);
    transport.setPosition (playing);

    const auto compress = [] (const CompressorChannels& in)
    {
        auto rig = std::make_unique<CompressorRig>();
        rig->makePlain();
        rig->set (Comp::thresholdParam, -40.0f);
        rig->set (Comp::ratioParam, 0.8f);
        rig->set (Comp::kneeParam, 0.5f);
        rig->set (Comp::windowParam, 200.0f);
        rig->set (Comp::releaseParam, 400.0f);
        rig->settle();
        auto out = rig->run (in);
        return std::make_pair (std::move (rig), std::move (out));
    };

    const auto total = 48000;
    const auto left = compressorSine (330.0, 48000.0, total, 0.2);
    auto right = left;

    for (int i = 12000; i < 24000; ++i)
        right[(size_t) i] *= 4.0f;

    const auto [both, out] = compress ({ left, right });
    const auto [leftRig, leftAlone] = compress ({ left, left });
    const auto [rightRig, rightAlone] = compress ({ right, right });

    double worstLeft = 0.0, worstRight = 0.0, worstMono = 0.0;

    for (size_t i = 0; i < (size_t) total; ++i)
    {
        worstLeft = std::max (worstLeft, (double) std::abs (out[0][i] - leftAlone[0][i]));
        worstRight = std::max (worstRight, (double) std::abs (out[1][i] - rightAlone[1][i]));
        worstMono = std::max (worstMono, (double) std::abs (rightAlone[0][i] - rightAlone[1][i]));
    }

    EXPECT_LT (worstLeft, 1.0e-5);
    EXPECT_LT (worstRight, 1.0e-5);
    EXPECT_EQ (worstMono, 0.0);

    // The loud stretch really set the channels' detectors apart: the same input afterwards
    // comes out differently for a while.
    double apart = 0.0;

    for (size_t i = 24000; i < (size_t) total; ++i)
        apart = std::max (apart, (double) std::abs (leftAlone[0][i] - rightAlone[1][i]));

    EXPECT_GT (apart, 0.01);

    // A shared detector still fills both channels' histories and states.
    EXPECT_EQ (leftRig->comp.levelHistory[1].getNumReady(), leftRig->comp.levelHistory[0].getNumReady());
    EXPECT_EQ (leftRig->comp.gainHistory[1].getNumReady(), leftRig->comp.gainHistory[0].getNumReady());
    EXPECT_GT (leftRig->comp.gainHistory[1].getNumReady(), CompressorProcessor::historyPrefill);
    EXPECT_EQ (leftRig->comp.envelope[1], leftRig->comp.envelope[0]);

    transport.setPosition (savedPosition);
}

TEST (CompressorDetector, GainChangesOf100DecibelsSilenceAndUnknownModesPass)
{
    struct ModeCase { int mode; float level; bool silent; };

    // Downward expansion of a -120 dB signal 105 dB under the threshold: exactly silent. An
    // unknown mode changes nothing, and its envelope is the level itself.
    for (const auto& c : { ModeCase { Comp::downwardExpansion, 1.0e-6f, true }, ModeCase { 7, 0.3f, false } })
    {
        SCOPED_TRACE ("mode " + std::to_string (c.mode));
        CompressorRig rig;
        rig.makePlain();
        rig.set (Comp::thresholdParam, -15.0f);
        rig.set (Comp::ratioParam, 1.0f);
        rig.set (Comp::windowParam, 1.0f);
        rig.comp.compressorMode = c.mode;
        rig.settle();

        const std::vector<float> in ((size_t) rig.samples (0.1), c.level);
        const auto out = rig.run ({ in, in });

        for (size_t i = 0; i < in.size(); ++i)
            ASSERT_EQ (out[0][i], c.silent ? 0.0f : in[i]);

        if (! c.silent)
        {
            EXPECT_EQ (rig.comp.envelope[0], c.level);
        }
    }
}

TEST (CompressorDetector, AFeedbackDetectorAtRestStaysAtRest)
{
    // In feedback mode the detector hears the input scaled by its own envelope: from rest it
    // hears nothing, so the gain stays that of silence while the peak follows the input.
    CompressorRig rig;
    rig.makePlain();
    rig.set (Comp::thresholdParam, -40.0f);
    rig.set (Comp::ratioParam, 1.0f);
    rig.set (Comp::feedbackModeParam, 1.0f);
    rig.settle();

    const auto sine = compressorSine (440.0, rig.rate, rig.samples (0.3), 0.5);
    const auto out = rig.run ({ sine, sine });

    EXPECT_EQ (out[0], sine);
    EXPECT_EQ (out[1], sine);
    EXPECT_EQ (rig.comp.envelope[0], 0.0f);
    EXPECT_GT (rig.comp.peakLevel[0], 0.4f);
}

TEST (CompressorDetector, PeakDetectionReducesByThePeakLevel)
{
    CompressorRig rig;
    rig.makePlain();
    rig.set (Comp::thresholdParam, -20.0f);
    rig.set (Comp::ratioParam, 1.0f);
    rig.set (Comp::windowParam, 1000.0f);   // slow peak decay: the peak holds between sine crests
    rig.set (Comp::attackParam, 1.0f);
    rig.set (Comp::releaseParam, 500.0f);
    rig.set (Comp::usePeakParam, 1.0f);
    rig.settle();

    const auto total = rig.samples (1.0);
    const auto sine = compressorSine (1000.0, rig.rate, total, 0.5);
    const auto out = rig.run ({ sine, sine });
    const auto window = rig.samples (0.25);
    const auto measuredDb = gainToDb (compressorRms (out[0], total - window, window) / compressorRms (sine, total - window, window));

    // Peak 0.5 is -6.02 dB: 13.98 dB over the threshold at ratio 1. The peak sags a little between
    // crests, so allow half a decibel.
    EXPECT_NEAR (measuredDb, -13.98, 0.5);
}

//==============================================================================
TEST (CompressorDetector, AttackAndReleaseFollowTheirTimeConstants)
{
    struct TimingCase { double rate; int block; float attackMs, releaseMs; };

    for (const auto& c : { TimingCase { 48000.0, 64, 10.0f, 100.0f },
                           TimingCase { 44100.0, 512, 2.0f, 40.0f },
                           TimingCase { 96000.0, 480, 30.0f, 300.0f } })
    {
        SCOPED_TRACE ("rate " + std::to_string (c.rate));
        CompressorRig rig (c.rate, c.block);
        rig.makePlain();
        rig.set (Comp::thresholdParam, -40.0f);
        rig.set (Comp::ratioParam, 0.5f);
        rig.set (Comp::windowParam, 1.0f);   // the RMS of a one-sample window is |x|
        rig.set (Comp::attackParam, c.attackMs);
        rig.set (Comp::releaseParam, c.releaseMs);
        rig.settle();

        const float low = 0.005f, high = 0.5f;
        const auto stepUp = rig.samples (0.2), stepDown = rig.samples (1.4), total = rig.samples (3.0);
        std::vector<float> in ((size_t) total, low);
        std::fill (in.begin() + stepUp, in.begin() + stepDown, high);

        const auto out = rig.run ({ in, in });
        const auto env = envelopeFromGain (out[0], in, -40.0f, 0.5f);

        const auto attackSamples = timeConstantSamples (env, stepUp, low, high);
        const auto releaseSamples = timeConstantSamples (env, stepDown, high, low);

        EXPECT_NEAR (attackSamples / c.rate * 1000.0, c.attackMs, c.attackMs * 0.05 + 0.05);
        EXPECT_NEAR (releaseSamples / c.rate * 1000.0, c.releaseMs, c.releaseMs * 0.05);
    }
}

TEST (CompressorDetector, AutomaticReleaseFollowsTheCrestFactor)
{
    // With "AutoRelease" the release time is 20 x peak / RMS ms, some 28 ms for a sine, whatever
    // the "Release" parameter says. After a drop from a loud to a quiet sine the gain has caught
    // up within 150 ms; with the manual 3000 ms release it has hardly moved.
    const auto gainAfterDrop = [] (bool autoRelease)
    {
        CompressorRig rig;
        rig.makePlain();
        rig.set (Comp::thresholdParam, -48.0f);
        rig.set (Comp::ratioParam, 0.5f);
        rig.set (Comp::windowParam, 480.0f);
        rig.set (Comp::attackParam, 1.0f);
        rig.set (Comp::releaseParam, 3000.0f);
        rig.set (Comp::autoReleaseParam, autoRelease ? 1.0f : 0.0f);
        rig.settle();

        const auto drop = rig.samples (0.5), total = rig.samples (0.7);
        auto in = compressorSine (1000.0, rig.rate, total, 0.5);

        for (int i = drop; i < total; ++i)
            in[(size_t) i] *= 0.1f;

        const auto out = rig.run ({ in, in });
        const auto start = drop + rig.samples (0.15), length = rig.samples (0.05);
        return gainToDb (compressorRms (out[0], start, length) / compressorRms (in, start, length));
    };

    const auto quietDb = -Comp::computeGain (0.05f / std::sqrt (2.0f), -48.0f, 0.5f, 0.0f, Comp::downwardCompression);
    const auto loudDb = -Comp::computeGain (0.5f / std::sqrt (2.0f), -48.0f, 0.5f, 0.0f, Comp::downwardCompression);

    EXPECT_NEAR (gainAfterDrop (true), quietDb, 1.0);
    EXPECT_NEAR (gainAfterDrop (false), loudDb, 1.5);
}

//==============================================================================
TEST (CompressorDetector, HistoriesTakeOneValuePerIntervalWhilePlaying)
{
    CompressorRig rig (44100.0, 512);
    auto& transport = rig.comp.shared->getPlayHead();
    const auto savedPosition = transport.getPositionInfo();

    auto playing = savedPosition;
    playing.setIsPlaying (true);
    transport.setPosition (playing);

    const auto readyBefore = rig.comp.levelHistory[0].getNumReady();
    EXPECT_EQ (readyBefore, CompressorProcessor::historyPrefill);

    // 220 samples per value at 44100 Hz and 200 values per second.
    const auto sine = compressorSine (1000.0, 44100.0, 2200, 0.5);
    rig.run ({ sine, sine });
    EXPECT_EQ (rig.comp.levelHistory[0].getNumReady() - readyBefore, 10);
    EXPECT_EQ (rig.comp.gainHistory[1].getNumReady() - readyBefore, 10);
    EXPECT_EQ (rig.comp.outputHistory[0].getNumReady() - readyBefore, 10);

    auto stopped = savedPosition;
    stopped.setIsPlaying (false);
    transport.setPosition (stopped);
    rig.run ({ sine, sine });
    EXPECT_EQ (rig.comp.levelHistory[0].getNumReady() - readyBefore, 10);

    transport.setPosition (savedPosition);

    // The values are decibels: the newest level is the sine's RMS (about -9 dB).
    std::vector<float> values ((size_t) rig.comp.levelHistory[0].getNumReady());
    rig.comp.levelHistory[0].pop (values.data(), (int) values.size());
    EXPECT_NEAR (values.back(), -9.03f, 1.0f);
}
} // namespace
