// The two modulated delays: the output is 0.7 x input + 0.7 x the input read at a delay that the
// LFO swings through the range "Depth" (and, for the chorus, "Delay") give; the flanger's feedback
// comes back one sixteenth note of the shared tempo later; "Spread" scales the delayed signal's
// side; hard LFO shapes do not click; the chorus switches.

#include "ModulatedEffectRig.h"
#include "support/dsp/SpectrumTools.h"
#include "support/ProcessorWaits.h"

#include "effects/ChorusProcessor.h"
#include "effects/FlangerProcessor.h"

#include <gtest/gtest.h>

namespace
{
using namespace fervor::test;
using synth_test::binOf;
using synth_test::powerSpectrum;

constexpr double rate = 44100.0;
constexpr float mixGain = 0.7f;

/** Noise smooth enough for linear interpolation to read it almost exactly (one-pole low-pass). */
std::vector<float> smoothNoise (int n, unsigned seed)
{
    auto s = whiteNoise (n, seed, 1.0f);
    float state = 0.0f;

    for (auto& v : s)
        v = state += 0.05f * (v - state);

    return s;
}

/** The delayed part of a channel: (output - 0.7 x input) / 0.7. */
std::vector<float> delayedPart (const std::vector<float>& in, const std::vector<float>& out)
{
    std::vector<float> d (in.size());

    for (size_t i = 0; i < in.size(); ++i)
        d[i] = (out[i] - mixGain * in[i]) / mixGain;

    return d;
}

/** A slow rising ramp, -0.5 .. 0.5 over each period: a sample read from it tells the position it
    was read at. */
std::vector<float> positionRamp (int n, int period)
{
    std::vector<float> s ((size_t) n);

    for (int i = 0; i < n; ++i)
        s[(size_t) i] = (float) (i % period) / (float) period - 0.5f;

    return s;
}

struct DelayTrack
{
    double shortest = 1.0e9, longest = 0.0;
    double fastestChange = 0.0;   // the largest change of the delay from one sample to the next
};

/** The delay at which each output sample read the ramp, from start on (skipping the reads that
    straddle the ramp's wrap). */
DelayTrack trackDelay (const std::vector<float>& ramp, const std::vector<float>& out, int period, int start, int maxDelay)
{
    DelayTrack track;
    const auto delayed = delayedPart (ramp, out);
    double previous = -1.0;

    for (int i = start; i < (int) out.size(); ++i)
    {
        if (i % period < maxDelay + 2)
        {
            previous = -1.0;
            continue;
        }

        const double readAt = (i / period) * period + ((double) delayed[(size_t) i] + 0.5) * period;
        const double delay = i - readAt;
        track.shortest = std::min (track.shortest, delay);
        track.longest = std::max (track.longest, delay);

        if (previous >= 0.0)
            track.fastestChange = std::max (track.fastestChange, std::abs (delay - previous));

        previous = delay;
    }

    return track;
}

/** The LFO's swing in samples for a depth in samples: the normalised amplitude times the LFO's
    own level at the centre pan (-3 dB). */
double lfoSwing (double depthSamples, float normalisedAmplitude)
{
    return depthSamples * normalisedAmplitude * juce::Decibels::decibelsToGain (-3.0);
}

//==============================================================================
TEST (Flanger, AtZeroFeedbackTheOutputMixesTheInputWithItselfReadAtTheSweptDelay)
{
    FlangerProcessor flanger;
    flanger.getParam (FlangerProcessor::feedbackIndex)->setPlainValue (0.0f);
    flanger.getParam (FlangerProcessor::spreadIndex)->setPlainValue (100.0f);
    EffectRig rig (flanger, rate);

    constexpr int period = 20000;
    const auto ramp = positionRamp (rig.samples (2.5), period);
    const auto out = rig.runStereo (ramp);

    // "Depth" 8 ms: the delay swings by the LFO around 8 ms, one cycle per bar (2 s at 120 bpm),
    // smoothly.
    const double depth = 8.0 * rate / 1000.0;
    const double swing = lfoSwing (depth, flanger.getParam (FlangerProcessor::depthIndex)->getNormalisedValue());

    for (const auto& channel : out)
    {
        const auto track = trackDelay (ramp, channel, period, rig.samples (0.25), 1000);
        EXPECT_NEAR (track.shortest, depth - swing, 1.0);
        EXPECT_NEAR (track.longest, depth + swing, 1.0);
        EXPECT_LT (track.fastestChange, 1.2 * juce::MathConstants<double>::twoPi * 0.5 / rate * swing);
    }
}

/** The output 0.7 x input + 0.7 x the input read (linearly interpolated) a fixed delay back. */
double worstMixError (const std::vector<float>& in, const std::vector<float>& out, double delay, int start)
{
    double worst = 0.0;

    for (int i = start; i < (int) in.size(); ++i)
    {
        const double p = i - delay;
        const int k = (int) std::floor (p);
        const double t = p - k;
        const double delayed = (1.0 - t) * in[(size_t) k] + t * in[(size_t) k + 1];
        worst = std::max (worst, std::abs (out[(size_t) i] - mixGain * (in[(size_t) i] + delayed)));
    }

    return worst;
}

TEST (Flanger, WithTheShortestDepthTheDelayStandsStillAtItsLength)
{
    // "Depth" at its minimum: the LFO is silent and the delay is 0.025 ms, 1.1025 samples.
    FlangerProcessor flanger;
    flanger.getParam (FlangerProcessor::feedbackIndex)->setPlainValue (0.0f);
    flanger.getParam (FlangerProcessor::depthIndex)->setPlainValue (0.025f);
    EffectRig rig (flanger, rate);
    const auto in = whiteNoise (20000, 11);
    const auto out = rig.runStereo (in);

    EXPECT_LT (worstMixError (in, out[0], 0.025 * rate / 1000.0, 1024), 1.0e-5);
}

TEST (Flanger, FeedbackComesBackOneSixteenthNoteOfTheCurrentTempoLater)
{
    struct Case { double bpm; int sixteenth; };
    const Case cases[] = { { 120.0, 5512 }, { 60.0, 11025 }, { 240.0, 2756 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bpm);
        FlangerProcessor flanger;
        flanger.getParam (FlangerProcessor::depthIndex)->setPlainValue (0.025f);   // an unswept 1.1-sample delay
        flanger.getParam (FlangerProcessor::feedbackIndex)->setPlainValue (50.0f);
        EffectRig rig (flanger, rate, 512, c.bpm);

        std::vector<float> impulse ((size_t) (3 * c.sixteenth), 0.0f);
        impulse[100] = 1.0f;
        const auto out = rig.runStereo (impulse)[0];

        EXPECT_EQ (flanger.getFeedbackLength(), c.sixteenth);

        // After the impulse and its short delay, the next sound is the feedback's return.
        const auto echo = std::max_element (out.begin() + 200, out.end(),
                                            [] (float a, float b) { return std::abs (a) < std::abs (b); });
        EXPECT_NEAR ((int) (echo - out.begin()), 100 + c.sixteenth, 2);
        EXPECT_GT (std::abs (*echo), 0.1f);
    }
}

TEST (Flanger, SpreadScalesTheSideOfTheDelayedSignal)
{
    const auto left = smoothNoise (44100, 5), right = smoothNoise (44100, 6);

    const auto render = [&] (float spread)
    {
        FlangerProcessor flanger;
        flanger.getParam (FlangerProcessor::feedbackIndex)->setPlainValue (0.0f);
        flanger.getParam (FlangerProcessor::spreadIndex)->setPlainValue (spread);
        EffectRig rig (flanger, rate);
        const auto out = rig.run ({ left, right });
        return Channels { delayedPart (left, out[0]), delayedPart (right, out[1]) };
    };

    const auto reference = render (100.0f);

    for (const float spread : { 0.0f, 100.0f, 200.0f })
    {
        SCOPED_TRACE (spread);
        const auto d = render (spread);
        double worstMid = 0.0, worstSide = 0.0;

        for (size_t i = 0; i < left.size(); ++i)
        {
            const double mid = 0.5 * (d[0][i] + d[1][i]), side = 0.5 * (d[1][i] - d[0][i]);
            const double refMid = 0.5 * (reference[0][i] + reference[1][i]), refSide = 0.5 * (reference[1][i] - reference[0][i]);
            worstMid = std::max (worstMid, std::abs (mid - refMid));
            worstSide = std::max (worstSide, std::abs (side - refSide * spread / 100.0));
        }

        EXPECT_LT (worstMid, 1.0e-5);
        EXPECT_LT (worstSide, 1.0e-5);
    }
}

//==============================================================================
TEST (Chorus, TheOutputMixesTheInputWithItselfReadAroundTheBaseDelay)
{
    ChorusProcessor chorus;
    EffectRig rig (chorus, rate);

    constexpr int period = 20000;
    const auto ramp = positionRamp (rig.samples (1.0), period);
    const auto out = rig.runStereo (ramp);

    // "Delay" 25 ms, swung by "Depth" 50 % of the shortest delay (10 ms), the LFO at 50 %, two
    // cycles a second.
    const double base = std::trunc (0.025 * rate);
    const double swing = lfoSwing (0.5 * 0.010 * rate, chorus.getParam (ChorusProcessor::depthIndex)->getNormalisedValue());

    for (const auto& channel : out)
    {
        const auto track = trackDelay (ramp, channel, period, rig.samples (0.1), 2000);
        EXPECT_NEAR (track.shortest, base - swing, 1.0);
        EXPECT_NEAR (track.longest, base + swing, 1.0);
        EXPECT_LT (track.fastestChange, 1.2 * juce::MathConstants<double>::twoPi * 2.0 / rate * swing);
    }
}

TEST (Chorus, WithNoDepthTheDelayIsTheBaseDelay)
{
    ChorusProcessor chorus;
    chorus.getParam (ChorusProcessor::depthIndex)->setPlainValue (0.0f);
    chorus.getParam (ChorusProcessor::delayIndex)->setPlainValue (40.0f);
    EffectRig rig (chorus, rate);
    const auto in = whiteNoise (20000, 12);
    const auto out = rig.runStereo (in);

    EXPECT_LT (worstMixError (in, out[1], std::trunc (0.040 * rate), 2048), 1.0e-5);
}

TEST (Chorus, SwitchedOffItLeavesTheBlockAsItIs)
{
    ChorusProcessor chorus;
    chorus.enabledParam.setPlainValue (0.0f);
    EffectRig rig (chorus, rate);
    const auto left = whiteNoise (10000, 1), right = whiteNoise (10000, 2);

    const auto out = rig.run ({ left, right });
    EXPECT_EQ (out[0], left);
    EXPECT_EQ (out[1], right);
}

TEST (Chorus, StereoGivesEachChannelItsOwnLfoCurve)
{
    for (const bool stereo : { true, false })
    {
        ChorusProcessor chorus;
        chorus.getParam (ChorusProcessor::stereoIndex)->setPlainValue (stereo ? 1.0f : 0.0f);
        EffectRig rig (chorus, rate);
        const auto out = rig.runStereo (smoothNoise (20000, 9));

        double difference = 0.0;
        for (size_t i = 0; i < out[0].size(); ++i)
            difference = std::max (difference, (double) std::abs (out[0][i] - out[1][i]));

        if (stereo)
            EXPECT_GT (difference, 0.05);
        else
            EXPECT_EQ (difference, 0.0);
    }
}

//==============================================================================
/** A square LFO jumps the delay; the step is band-limited on the delayed signal, wherever it falls
    in a block (blocks of one sample put every step at a block's end). */
struct SquareCase
{
    const char* name;
    std::function<std::unique_ptr<InternalPlugin> (bool correction)> make;
    int blockSize;
    double seconds;
};

std::vector<float> renderSquareSweep (const SquareCase& c, bool correction)
{
    auto effect = c.make (correction);
    EffectRig rig (*effect, rate);
    return rig.run (Channels (2, sineWave (165.0, rate, rig.samples (c.seconds))), c.blockSize)[0];
}

std::unique_ptr<InternalPlugin> squareFlanger (bool correction, float measuresPerCycle)
{
    auto f = std::make_unique<FlangerProcessor>();
    f->getParam (FlangerProcessor::feedbackIndex)->setPlainValue (0.0f);
    f->getParam (FlangerProcessor::freqIndex)->setPlainValue (measuresPerCycle);
    f->lfo.generator.setWaveType (WaveGenerator::square);
    f->correctionEnabled = correction;
    return f;
}

std::unique_ptr<InternalPlugin> squareChorus (bool correction)
{
    auto c = std::make_unique<ChorusProcessor>();
    c->lfo->generator.setWaveType (WaveGenerator::square);
    c->correctionEnabled = correction;
    return c;
}

TEST (ModulatedDelays, ASquareLfoDoesNotClick)
{
    const SquareCase cases[] = {
        { "flanger", [] (bool correction) { return squareFlanger (correction, 1.0f); }, 512, 2.2 },
        { "flanger in blocks of one", [] (bool correction) { return squareFlanger (correction, 1.0f); }, 1, 1.2 },
        { "chorus", squareChorus, 512, 1.2 },
        { "chorus in blocks of one", squareChorus, 1, 0.6 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto smoothed = renderSquareSweep (c, true);
        const auto raw = renderSquareSweep (c, false);

        // Around the largest jump of the uncorrected sound (an LFO step after the start), the
        // energy above 10 kHz: a hard jump has plenty, a band-limited step next to none.
        const int start = (int) (0.05 * rate);
        int edge = start;
        for (int i = start; i < (int) raw.size(); ++i)
            if (std::abs (raw[(size_t) i] - raw[(size_t) i - 1]) > std::abs (raw[(size_t) edge] - raw[(size_t) edge - 1]))
                edge = i;

        ASSERT_GT (edge - 1024, 0);
        ASSERT_LT (edge + 1024, (int) raw.size());

        const auto highEnergy = [&] (const std::vector<float>& s)
        {
            const auto power = powerSpectrum (std::vector<float> (s.begin() + edge - 1024, s.begin() + edge + 1024), 11);
            double sum = 0.0;
            for (size_t k = (size_t) binOf (10000.0, rate, 11); k < power.size(); ++k)
                sum += power[k];
            return sum;
        };

        EXPECT_LT (highEnergy (smoothed), 1.0e-3 * highEnergy (raw));
    }
}

//==============================================================================
TEST (ModulatedDelays, TheLfoSettingsTravelInTheLfoChild)
{
    FlangerProcessor flanger;
    flanger.lfo.generator.setWaveType (WaveGenerator::triangle);
    ChorusProcessor chorus;
    chorus.lfo->generator.setWaveType (WaveGenerator::square);

    juce::MemoryBlock flangerState, chorusState;
    flanger.getStateInformation (flangerState);
    chorus.getStateInformation (chorusState);

    FlangerProcessor flangerCopy;
    ChorusProcessor chorusCopy;
    flangerCopy.setStateInformation (flangerState.getData(), (int) flangerState.getSize());
    chorusCopy.setStateInformation (chorusState.getData(), (int) chorusState.getSize());
    ASSERT_TRUE (waitUntilIdle (flangerCopy) && waitUntilIdle (chorusCopy));
    ASSERT_TRUE (pumpUntil ([&] { return ! flangerCopy.lfo.isBusy() && ! chorusCopy.lfo->isBusy(); }));

    EXPECT_EQ (flangerCopy.lfo.generator.getWaveType(), WaveGenerator::triangle);
    EXPECT_EQ (chorusCopy.lfo->generator.getWaveType(), WaveGenerator::square);
    EXPECT_TRUE (juce::ValueTree::readFromData (flangerState.getData(), flangerState.getSize()).getChildWithName ("LFO").isValid());
}
} // namespace
