// The compressor as a processor: its parameters and buses, lookahead latency (measured by
// cross-correlation), mid/side operation, the sidechain pair, make-up, the shaping stages,
// bypass, recovery from non-numbers, block sizes and rates, and its saved state.

#include "CompressorTestRig.h"
#include "core/SharedConstants.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
using namespace fervor::test;
using Comp = CompressorProcessor;

/** The lag (0..maxLag) at which the output best matches the input. */
int bestLag (const std::vector<float>& in, const std::vector<float>& out, int start, int length, int maxLag)
{
    // Stays -1 if no sum compares greater than the starting value, as when each sum is not a
    // number, so a caller that expects a lag of 0 or more still fails.
    int best = -1;
    // The start value lies far below any sum the tests can produce, so the first lag is accepted
    // even when its correlation is negative.
    double bestValue = -1.0e300;

    for (int lag = 0; lag <= maxLag; ++lag)
    {
        double sum = 0.0;

        // The output window stays fixed while the input is read lag samples earlier, so start must
        // be at least maxLag or the index goes below zero. With start 1000 and maxLag 900, the
        // earliest input sample read is number 100. An output delayed by 480 samples lines up with
        // the input at lag 480, where the products are squares and add up instead of cancelling.
        for (int i = start; i < start + length; ++i)
            sum += (double) in[(size_t) (i - lag)] * out[(size_t) i];

        // The comparison is strict, so of several equal sums the smallest lag wins.
        if (sum > bestValue)
        {
            bestValue = sum;
            best = lag;
        }
    }

    return best;
}

double maxAbsDifference (const std::vector<float>& a, const std::vector<float>& b, int start, int end, float scaleB = 1.0f)
{
    // The end index is exclusive. The scale applies to the second signal alone, so a caller that
    // expects a fixed gain passes the unprocessed signal second and the expected factor as scaleB.
    double worst = 0.0;

    for (int i = start; i < end; ++i)
        worst = std::max (worst, (double) std::abs (a[(size_t) i] - scaleB * b[(size_t) i]));

    return worst;
}

//==============================================================================
TEST (CompressorProcessor, ParametersInHostOrder)
{
    Comp comp;

    struct Expected { const char* name; float min, max, value; };
    const Expected expected[] = {
        { "PreGain", 0.0f, 20.0f, 0.0f },       { "Threshold", -48.0f, 0.0f, -15.0f },
        { "Ratio", 0.0f, 1.0f, 0.5f },          { "Attack", 0.01f, 400.0f, 1.0f },
        { "Release", 0.1f, 5000.0f, 10.0f },    { "Knee", 0.0f, 1.0f, 0.5f },
        { "Lookahead", 0.0f, 10.0f, 0.0f },     { "Window", 1.0f, 1000.0f, 256.0f },
        { "PostGain", 0.0f, 24.0f, 0.0f },      { "AutoMakeup", 0.0f, 1.0f, 0.0f },
        { "Sidechain", 0.0f, 1.0f, 0.0f },      { "Mid Side Mode", 0.0f, 4.0f, 0.0f },
        { "Stereo Link", 0.0f, 100.0f, 0.0f },  { "AutoRelease", 0.0f, 1.0f, 0.0f },
        { "Feedback Mode", 0.0f, 1.0f, 0.0f },  { "Use Peak", 0.0f, 1.0f, 0.0f },
        { "Soft Clip", 0.0f, 100.0f, 0.0f },    { "Saturation", 0.0f, 100.0f, 0.0f },
        { "TanH Saturation", 0.0f, 100.0f, 0.0f },
    };

    // The table above holds only the leading parameters. The total is checked against the
    // enumeration here, and the parameters after the table are checked one by one further down.
    ASSERT_EQ (comp.getNumParams(), Comp::numParameters);
    ASSERT_EQ (comp.getParameters().size(), Comp::numParameters);

    // The row number is the parameter index, so the order of the rows is part of what is tested:
    // swapping two parameters fails here even if both keep their ranges and defaults.
    for (int i = 0; i < (int) std::size (expected); ++i)
    {
        const auto& e = expected[i];
        const auto* p = comp.getParam (i);
        SCOPED_TRACE (e.name);
        EXPECT_EQ (p->getParameterID(), e.name);
        EXPECT_FLOAT_EQ (p->getFullRangeStart(), e.min);
        EXPECT_FLOAT_EQ (p->getFullRangeEnd(), e.max);
        EXPECT_FLOAT_EQ (p->getPlainValue(), e.value);
    }

    EXPECT_EQ (comp.getParam (Comp::preGainParam)->getName (100), "Pre");
    EXPECT_EQ (comp.getParam (Comp::postGainParam)->getName (100), "Post");
    EXPECT_EQ (comp.getParam (Comp::feedbackModeParam)->getName (100), "Feedback");
    EXPECT_EQ (comp.getParam (Comp::usePeakParam)->getName (100), "Peak");
    EXPECT_EQ (comp.getParam (Comp::sidechainParam)->getMidiMode(), MidiParam::toggle);
    // A shaping stage has its own enabled flag besides its amount. These start disabled, so a test
    // that wants to hear one has to call setEnabled (true) as well as set the percentage.
    EXPECT_FALSE (comp.getParam (Comp::softClipParam)->isEnabled());
    EXPECT_FALSE (comp.getParam (Comp::tanhSaturationParam)->isEnabled());
    EXPECT_TRUE (comp.getParam (Comp::ratioParam)->isEnabled());

    // The tail: the detector filter's switch, cut-off and resonance, then the compressor's "Mix".
    EXPECT_EQ (comp.getParam (Comp::filterEnabledParam)->getValueObject(), comp.detectorFilter.enabledParam.getValueObject());
    EXPECT_EQ (comp.getParam (Comp::filterEnabledParam)->getName (100), "Enabled");
    // Both switches belong to the same saved state, so they need different IDs. The whole-state
    // test at the end relies on this when it restores one as off and the other as on.
    EXPECT_NE (comp.getParam (Comp::filterEnabledParam)->getParameterID(), comp.enabledParam.getParameterID());
    EXPECT_EQ (comp.getParam (Comp::filterFreqParam)->getValueObject(), comp.detectorFilter.getParam (AutoFilterProcessor::freqIndex)->getValueObject());
    EXPECT_EQ (comp.getParam (Comp::filterResParam)->getValueObject(), comp.detectorFilter.getParam (AutoFilterProcessor::resIndex)->getValueObject());
    EXPECT_EQ (comp.getParam (Comp::mixParamIndex)->getValueObject(), comp.mixParam.getValueObject());
    EXPECT_FLOAT_EQ (comp.getParam (Comp::mixParamIndex)->getNormalisedValue(), 1.0f);
    EXPECT_FLOAT_EQ (comp.detectorFilter.getParam (AutoFilterProcessor::lfoAmpIndex)->getNormalisedValue(), 0.0f);
    EXPECT_FALSE (comp.detectorFilter.loadDefaultPreset);

    // The same number has to appear as the type ID and, below, as the unique ID in the plugin
    // description.
    EXPECT_EQ (comp.typeId, 37);
    EXPECT_EQ (comp.getName(), "Compressor");
    EXPECT_FLOAT_EQ (comp.enabledParam.getValue(), 1.0f);

    juce::PluginDescription description;
    comp.fillInPluginDescription (description);
    EXPECT_EQ (description.uniqueId, 37);
}

TEST (CompressorProcessor, BusesAndLayouts)
{
    Comp comp;
    ASSERT_EQ (comp.getBusCount (true), 2);
    ASSERT_EQ (comp.getBusCount (false), 1);
    EXPECT_EQ (comp.getBus (true, 0)->getName(), "In");
    EXPECT_EQ (comp.getBus (true, 1)->getName(), "Sidechain");
    EXPECT_EQ (comp.getBus (false, 0)->getName(), "Out");
    EXPECT_EQ (comp.getTotalNumInputChannels(), 4);

    // Only the main input and the output vary between the layouts. The sidechain bus is always
    // stereo, so a rejected layout is rejected for its main or output channel count.
    const auto layout = [] (int in, int out)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (juce::AudioChannelSet::discreteChannels (in));
        l.inputBuses.add (juce::AudioChannelSet::stereo());
        l.outputBuses.add (juce::AudioChannelSet::discreteChannels (out));
        return l;
    };

    EXPECT_TRUE (comp.isBusesLayoutSupported (layout (2, 2)));
    EXPECT_TRUE (comp.isBusesLayoutSupported (layout (4, 4)));
    // Input and output counts need not be equal: three main inputs onto two outputs are accepted,
    // while a single main input is refused.
    EXPECT_TRUE (comp.isBusesLayoutSupported (layout (3, 2)));
    EXPECT_FALSE (comp.isBusesLayoutSupported (layout (1, 2)));
    EXPECT_FALSE (comp.isBusesLayoutSupported (layout (2, 5)));
}

TEST (CompressorProcessor, SidechainIconsFillTheirBox)
{
    const auto icons = Comp::createSidechainIcons();
    EXPECT_EQ (icons[0].getBounds().getX(), 0.0f);
    EXPECT_EQ (icons[0].getBounds().getBottom(), 20.0f);
    EXPECT_GT (icons[1].getBounds().getRight(), 22.0f);   // the sidechain arrow comes in from the right
}

//==============================================================================
struct LatencyCase { double rate; int block; float lookaheadMs; bool midSide; int expected; };

TEST (CompressorProcessor, LookaheadDelaysTheOutputByTheReportedLatency)
{
    // The expected latency is the rate times the lookahead in whole samples: 48000 Hz x 10 ms
    // gives 480. 44100 Hz x 5 ms gives 220.5, and the half sample is dropped. The one-sample block
    // checks that the delay does not depend on a block being longer than the lookahead.
    const LatencyCase cases[] = {
        { 48000.0, 512, 10.0f, false, 480 },
        { 44100.0,  64,  5.0f, false, 220 },
        { 96000.0, 480,  2.5f, false, 240 },
        { 48000.0,   1,  1.0f, false, 48 },
        { 48000.0, 512,  0.0f, false, 0 },
        { 48000.0, 512, 10.0f, true,  0 },   // mid/side: rebuilt from the undelayed signal
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("rate " + std::to_string (c.rate) + ", lookahead " + std::to_string (c.lookaheadMs) + (c.midSide ? ", mid/side" : ""));
        CompressorRig rig (c.rate, c.block);
        rig.makePlain();
        // At ratio 0 the curve gives no gain change, so the output is a plain delayed copy and the
        // correlation peak marks the delay alone.
        rig.set (Comp::ratioParam, 0.0f);
        rig.set (Comp::lookaheadParam, c.lookaheadMs);
        rig.comp.setUseMidSideMode (c.midSide);
        rig.settle();

        const auto total = rig.samples (0.3);
        // Noise matches itself at a single lag, where a sine would match again after each period.
        // The two channels use different seeds, so exchanged channels would not correlate and
        // would show up as a wrong lag.
        const auto left = compressorNoise (total, 11, 0.4f);
        const auto right = compressorNoise (total, 12, 0.4f);
        const auto out = rig.run ({ left, right });

        // The measured delay and the reported latency are compared with the same number, since a
        // host compensates by what is reported. The search range of 900 is wider than the longest
        // expected delay of 480, so a delay that is somewhat too long is also found and not cut
        // off.
        EXPECT_EQ (bestLag (left, out[0], 1000, total - 1000, 900), c.expected);
        EXPECT_EQ (bestLag (right, out[1], 1000, total - 1000, 900), c.expected);
        EXPECT_EQ (rig.comp.getLatencySamples(), c.expected);
    }
}

TEST (CompressorProcessor, LatencyFollowsParameterChangesThroughTheHostPath)
{
    CompressorRig rig (48000.0, 512);
    rig.comp.getParam (Comp::lookaheadParam)->setPlainValue (4.0f);

    // 4 ms at 48 samples per millisecond is 192 samples. The value is polled while messages are
    // pumped, because the latency is not updated within the parameter call itself.
    EXPECT_TRUE (pumpUntil ([&] { return rig.comp.getLatencySamples() == 192; }));

    // The editor switches mid/side operation by writing the member: the next block notices, and
    // the host hears of the new latency from the message thread.
    rig.comp.useMidSideMode = true;
    rig.settle();
    EXPECT_TRUE (pumpUntil ([&] { return rig.comp.getLatencySamples() == 0; }));

    // Switching back must bring the 192 samples back without the lookahead parameter being touched
    // again, so the latency has to be worked out from the mode and the parameter together.
    rig.comp.useMidSideMode = false;
    rig.settle();
    EXPECT_TRUE (pumpUntil ([&] { return rig.comp.getLatencySamples() == 192; }));
}

TEST (CompressorProcessor, TimesInMeasuresFollowTheSharedTempo)
{
    CompressorRig rig;
    auto* attack = rig.comp.getParam (Comp::attackParam);
    attack->setBeatQuantisation (1);
    ASSERT_EQ (attack->getUnits(), "meas");

    // 1 measure at 120 bpm in 4/4, taken at the start of the next block.
    rig.set (Comp::attackParam, 1.0f);
    rig.run ({ std::vector<float> ((size_t) rig.block), std::vector<float> ((size_t) rig.block) });
    // Four beats of 500 ms each make 2000 ms. That is beyond the 400 ms upper end of the attack
    // range in milliseconds, so the converted time must not be clamped to that range.
    EXPECT_FLOAT_EQ (rig.comp.attackMs.load(), 2000.0f);

    // Preparation reads the times the same way.
    rig.prepare (48000.0, 512);
    EXPECT_FLOAT_EQ (rig.comp.attackMs.load(), 2000.0f);
    // The release was never switched to measures, so it keeps its default of 10 ms. This shows
    // that the conversion is made for each parameter separately.
    EXPECT_FLOAT_EQ (rig.comp.releaseMs.load(), 10.0f);
}

//==============================================================================
TEST (CompressorProcessor, MidSideWithoutRoutingPassesThePairUndelayed)
{
    CompressorRig rig;
    rig.makePlain();
    // Full ratio and the lowest threshold would reduce these loud signals heavily, and the
    // lookahead would delay them by 480 samples at 48 kHz. If either reached the output, the
    // comparison below would fail.
    rig.set (Comp::ratioParam, 1.0f);
    rig.set (Comp::thresholdParam, -48.0f);
    rig.set (Comp::lookaheadParam, 10.0f);
    rig.comp.setUseMidSideMode (true);
    // A routing value of 2 means that no detector acts on the signal; 0 selects the mid detector
    // and 1 the side detector.
    rig.comp.midCompBy = 2;
    rig.comp.sideCompBy = 2;
    rig.settle();

    const auto total = rig.samples (0.2);
    const auto left = compressorNoise (total, 3, 0.5f);
    const auto right = compressorSine (300.0, rig.rate, total, 0.3);
    const auto out = rig.run ({ left, right });

    // The comparison starts at sample 0, so not even a short delay passes. It allows a tiny error
    // instead of demanding equality because the pair is rebuilt from mid and side, which rounds.
    EXPECT_LT (maxAbsDifference (out[0], left, 0, total), 1.0e-6);
    EXPECT_LT (maxAbsDifference (out[1], right, 0, total), 1.0e-6);
}

TEST (CompressorProcessor, MidSideCompressesOnlyTheRoutedSignal)
{
    // Side compressed by the side detector, mid left alone: a loud side signal is reduced, the
    // mid signal passes unchanged.
    CompressorRig rig;
    rig.makePlain();
    rig.set (Comp::ratioParam, 1.0f);
    rig.set (Comp::thresholdParam, -40.0f);
    rig.comp.setUseMidSideMode (true);
    rig.comp.midCompBy = 2;
    rig.comp.sideCompBy = 1;
    rig.settle();

    const auto total = rig.samples (0.5);
    const auto mid = compressorSine (200.0, rig.rate, total, 0.3);
    const auto side = compressorSine (1000.0, rig.rate, total, 0.3);
    std::vector<float> left ((size_t) total), right ((size_t) total);

    for (size_t i = 0; i < (size_t) total; ++i)
    {
        // The side signal counts as positive towards the right. With mid 0.3 and side 0.1, left is
        // 0.2 and right 0.4; the decoding below returns 0.5 x 0.6 = 0.3 and 0.5 x 0.2 = 0.1.
        // Encoding and decoding must keep the same sign and factor, or the measured gains are off.
        left[i] = mid[i] - side[i];
        right[i] = mid[i] + side[i];
    }

    const auto out = rig.run ({ left, right });
    // Only the second half is measured, so the attack at the start does not weigh on the result.
    const auto start = total / 2, length = total / 2;
    std::vector<float> outMid ((size_t) total), outSide ((size_t) total);

    for (size_t i = 0; i < (size_t) total; ++i)
    {
        outMid[i] = 0.5f * (out[0][i] + out[1][i]);
        outSide[i] = 0.5f * (out[1][i] - out[0][i]);
    }

    EXPECT_NEAR (gainToDb (compressorRms (outMid, start, length) / compressorRms (mid, start, length)), 0.0, 0.05);
    // The side's RMS is 0.3 / sqrt (2), about -13.5 dB, which is 26.5 dB over the threshold. At
    // ratio 1 it should fall by about that much, so the bound of -20 dB leaves room. The mid
    // signal is just as loud, so it stays unchanged only because of its routing.
    EXPECT_LT (gainToDb (compressorRms (outSide, start, length) / compressorRms (side, start, length)), -20.0);
}

//==============================================================================
struct SidechainCase { const char* what; int numChannels; bool sidechainOn; bool expectReduction; };

TEST (CompressorProcessor, SidechainPairDrivesTheDetectorOnlyOnFourChannels)
{
    const SidechainCase cases[] = {
        { "stereo, sidechain on: main pair detected",      2, true,  false },
        { "three channels, sidechain on: main pair",       3, true,  false },
        { "four channels, sidechain off: main pair",       4, false, false },
        { "four channels, sidechain on: sidechain pair",   4, true,  true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        CompressorRig rig;
        rig.makePlain();
        rig.set (Comp::ratioParam, 1.0f);
        rig.set (Comp::thresholdParam, -30.0f);
        rig.set (Comp::sidechainParam, c.sidechainOn ? 1.0f : 0.0f);
        // The rig has to settle with the channel count that the run will use, since that count
        // decides whether the sidechain pair is available.
        rig.settle (c.numChannels);

        // A quiet main pair (below the threshold) and a loud sidechain.
        const auto total = rig.samples (0.5);
        // The RMS of this sine is about -37 dB, 7 dB under the threshold. The main pair can
        // therefore never cause a reduction itself, and any that is measured must come from the
        // sidechain.
        const auto quiet = compressorSine (500.0, rig.rate, total, 0.02);
        const auto loud = compressorSine (700.0, rig.rate, total, 0.8);
        CompressorChannels in { quiet, quiet };

        // In the three-channel case the loud signal is present on the third channel and must still
        // be ignored, because a single extra channel is not a sidechain pair.
        while ((int) in.size() < c.numChannels)
            in.push_back (loud);

        const auto out = rig.run (in);
        const auto start = total / 2, length = total / 2;
        const auto mainGainDb = gainToDb (compressorRms (out[0], start, length) / compressorRms (quiet, start, length));

        if (c.expectReduction)
        {
            // Loud sidechain: RMS -4.9 dB, 25 dB over the threshold.
            EXPECT_NEAR (mainGainDb, -25.1, 0.5);
            EXPECT_NEAR (rig.comp.inputLevel[0].load(), 0.8f / std::sqrt (2.0f), 0.01f);
            // The output readout follows the detected signal and not the audible main pair: -4.95
            // dB less 25.05 dB of reduction is -30 dB, the threshold. The main pair itself leaves
            // at about -62 dB.
            EXPECT_NEAR (gainToDb (rig.comp.outputLevel[0].load()), -30.0, 0.5);
        }
        else
        {
            EXPECT_NEAR (mainGainDb, 0.0, 0.05);
        }
    }
}

//==============================================================================
TEST (CompressorProcessor, ManualMakeupRampsToThePostGain)
{
    // This test leaves out the settling that others do before the signal, because the fade-in it
    // measures would be over by then.
    CompressorRig rig;
    rig.makePlain();
    rig.set (Comp::ratioParam, 0.0f);
    rig.set (Comp::postGainParam, 6.0f);

    // After the first preparation the make-up fades in from silence over half a second.
    const auto total = rig.samples (1.0);
    const auto sine = compressorSine (440.0, rig.rate, total, 0.3);
    const auto out = rig.run ({ sine, sine });

    const auto sixDb = std::pow (10.0f, 6.0f / 20.0f);
    const auto early = rig.samples (0.05), halfway = rig.samples (0.25);
    // The ramp reaches a tenth of its target at 50 ms, a gain of about 0.2, and the RMS over that
    // stretch is lower still at about 0.12 of the input. Halfway through, the gain is 0.5 x 1.995,
    // just under 1.
    EXPECT_LT (compressorRms (out[0], 0, early), 0.25 * compressorRms (sine, 0, early));
    EXPECT_NEAR (std::abs (out[0][(size_t) halfway] / sine[(size_t) halfway]), 0.5 * sixDb, 0.05);

    // The exact comparison begins at 0.6 s, past the end of the half-second ramp, where the gain
    // has to stand still at 6 dB.
    const auto start = rig.samples (0.6);
    EXPECT_LT (maxAbsDifference (out[0], sine, start, total, sixDb), 2.0e-6);
    EXPECT_LT (maxAbsDifference (out[1], sine, start, total, sixDb), 2.0e-6);
}

TEST (CompressorProcessor, AutomaticMakeupRestoresTheInputLevel)
{
    CompressorRig rig;
    rig.makePlain();
    rig.set (Comp::ratioParam, 1.0f);
    rig.set (Comp::thresholdParam, -30.0f);
    rig.set (Comp::preGainParam, 6.0f);
    rig.set (Comp::autoMakeupParam, 1.0f);
    rig.settle();

    // Each block retargets the make-up, which then glides for half a second: give it time.
    const auto total = rig.samples (3.0);
    const auto sine = compressorSine (1000.0, rig.rate, total, 0.5);
    const auto out = rig.run ({ sine, sine });
    const auto start = rig.samples (2.5), length = rig.samples (0.5);

    // The reference is the sine before the 6 dB pre gain, so the make-up has to cancel the pre
    // gain and the compression together for the result to come out at 0 dB.
    EXPECT_NEAR (gainToDb (compressorRms (out[0], start, length) / compressorRms (sine, start, length)), 0.0, 0.3);
    EXPECT_NEAR (gainToDb (compressorRms (out[1], start, length) / compressorRms (sine, start, length)), 0.0, 0.3);
}

//==============================================================================
TEST (CompressorProcessor, ShapingStagesRunOnlyWhenEnabled)
{
    const auto shapedBy = [] (int stage, float percent, bool enabled, int numChannels)
    {
        CompressorRig rig;
        rig.makePlain();
        rig.set (Comp::ratioParam, 0.0f);
        rig.comp.getParam (stage)->setEnabled (enabled);
        rig.set (stage, percent);
        rig.settle (numChannels);

        const auto total = rig.samples (0.1);
        // An amplitude of 1.2 drives the stages beyond full scale, where their curves bend clearly
        // away from a straight line. All channels carry the same sine, so one returned input
        // serves as the reference for each output.
        const auto sine = compressorSine (300.0, rig.rate, total, 1.2);
        return std::make_pair (sine, rig.run (CompressorChannels ((size_t) numChannels, sine)));
    };

    {
        SCOPED_TRACE ("soft clip at 100 %");
        const auto [in, out] = shapedBy (Comp::softClipParam, 100.0f, true, 2);
        auto expected = in;
        // The reference runs through the shared softClip function, so this checks that 100 % means
        // the fully clipped signal with no dry part left, and not the shape of the clipping
        // itself.
        softClip (expected.data(), (int) expected.size());
        EXPECT_LT (maxAbsDifference (out[0], expected, 0, (int) in.size()), 1.0e-5);
        EXPECT_LT (maxAbsDifference (out[1], expected, 0, (int) in.size()), 1.0e-5);
    }
    {
        SCOPED_TRACE ("soft clip disabled");
        const auto [in, out] = shapedBy (Comp::softClipParam, 100.0f, false, 2);
        EXPECT_LT (maxAbsDifference (out[0], in, 0, (int) in.size()), 1.0e-6);
    }
    {
        SCOPED_TRACE ("saturation at 50 % on four channels");
        const auto [in, out] = shapedBy (Comp::saturationParam, 50.0f, true, 4);
        // At 50 % the main pair is half dry and half tanh (x) / tanh (1), which maps 1 to 1. The
        // other two channels receive the dry half without a shaped half, so they come out at 0.5
        // x.
        double worstShaped = 0.0, worstPlain = 0.0;

        for (size_t i = 0; i < in.size(); ++i)
        {
            const auto x = in[i];
            worstShaped = std::max (worstShaped, (double) std::abs (out[0][i] - (0.5f * x + 0.5f * std::tanh (x) / std::tanh (1.0f))));
            worstShaped = std::max (worstShaped, (double) std::abs (out[1][i] - (0.5f * x + 0.5f * std::tanh (x) / std::tanh (1.0f))));
            worstPlain = std::max (worstPlain, (double) std::abs (out[2][i] - 0.5f * x));
            worstPlain = std::max (worstPlain, (double) std::abs (out[3][i] - 0.5f * x));
        }

        EXPECT_LT (worstShaped, 1.0e-5);
        EXPECT_LT (worstPlain, 1.0e-5);
    }
    {
        SCOPED_TRACE ("tanh saturation at 100 %");
        const auto [in, out] = shapedBy (Comp::tanhSaturationParam, 100.0f, true, 2);
        // Unlike the saturation above, this curve is not scaled to keep 1 at 1: the input is
        // doubled and the result stays below 1, so a crest of 1.2 becomes tanh (2.4), about 0.98.
        double worst = 0.0;

        for (size_t i = 0; i < in.size(); ++i)
            worst = std::max (worst, (double) std::abs (out[0][i] - std::tanh (2.0f * in[i])));

        EXPECT_LT (worst, 1.0e-5);
    }
}

TEST (CompressorProcessor, AuditionPlaysTheDetectorSignal)
{
    CompressorRig rig;
    rig.makePlain();
    rig.set (Comp::stereoLinkParam, 100.0f);   // both detector channels hear the mid signal
    rig.comp.auditionDetector = true;

    const auto total = rig.samples (0.1);
    // Two different noises make the mid signal differ from either channel, so an output that
    // merely passed its own channel through would fail.
    const auto left = compressorNoise (total, 5, 0.3f);
    const auto right = compressorNoise (total, 6, 0.3f);
    const auto out = rig.run ({ left, right });

    std::vector<float> mid ((size_t) total);

    for (size_t i = 0; i < mid.size(); ++i)
        mid[i] = 0.5f * (left[i] + right[i]);

    // The pre gain ramps up from 0 over the first block only.
    EXPECT_LT (maxAbsDifference (out[0], mid, rig.block, total), 1.0e-6);
    EXPECT_LT (maxAbsDifference (out[1], mid, rig.block, total), 1.0e-6);
}

//==============================================================================
TEST (CompressorProcessor, BypassLeavesBufferAndReadoutsUntouched)
{
    CompressorRig rig;
    const auto sine = compressorSine (440.0, rig.rate, rig.samples (0.7), 0.5);
    rig.run ({ sine, sine });
    // The first run has to leave a real level in the readout, so that an untouched readout can be
    // told from one that was never written.
    const auto levelBefore = rig.comp.outputLevel[0].load();

    rig.comp.enabledParam.setNormalisedValue (0.0f, false, 0.0);
    // This noise is much quieter than the sine before it, so a readout that was still updated in
    // bypass would move visibly.
    const auto quiet = compressorNoise (rig.samples (0.1), 9, 0.01f);
    const auto out = rig.run ({ quiet, quiet });

    EXPECT_EQ (out[0], quiet);
    EXPECT_EQ (out[1], quiet);
    EXPECT_EQ (rig.comp.outputLevel[0].load(), levelBefore);
}

TEST (CompressorProcessor, NonNumbersGiveASilentBlockAndTheDetectorRecovers)
{
    CompressorRig rig (48000.0, 512);
    rig.set (Comp::ratioParam, 1.0f);
    rig.set (Comp::thresholdParam, -30.0f);
    rig.set (Comp::lookaheadParam, 2.0f);
    rig.settle();

    // The signal is exactly one block long, so the bad value at sample 100 must also silence the
    // 100 good samples before it and everything after it in the same block.
    auto broken = compressorSine (1000.0, rig.rate, 512, 0.5);
    broken[100] = std::numeric_limits<float>::quiet_NaN();
    const auto outBroken = rig.run ({ broken, broken });

    for (const auto& ch : outBroken)
        for (auto v : ch)
            ASSERT_EQ (v, 0.0f);

    // Afterwards the compressor works as before: finite output, the loud sine reduced.
    const auto total = rig.samples (1.0);
    // A non-number that entered a running sum or a smoothed envelope would stay there for good,
    // since adding to it or subtracting from it cannot remove it. Clean input alone would not
    // help, so finite output here shows that the stored state was reset.
    const auto sine = compressorSine (1000.0, rig.rate, total, 0.5);
    const auto out = rig.run ({ sine, sine });

    for (auto v : out[0])
        ASSERT_TRUE (std::isfinite (v));

    const auto start = rig.samples (0.5), length = rig.samples (0.5);
    EXPECT_LT (gainToDb (compressorRms (out[0], start, length) / compressorRms (sine, start, length)), -10.0);
}

TEST (CompressorProcessor, EveryBlockSizeAndRateGivesFiniteSound)
{
    // Three rates, four block sizes and both modes make 24 rigs, each fresh so that no state
    // carries over. Nearly every stage runs at once, to bring out faults that appear only in
    // combination.
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const auto block : { 1, 64, 480, 512 })
        {
            for (const bool midSide : { false, true })
            {
                SCOPED_TRACE ("rate " + std::to_string (rate) + ", block " + std::to_string (block) + (midSide ? ", mid/side" : ""));
                CompressorRig rig (rate, block);
                rig.set (Comp::ratioParam, 0.8f);
                rig.set (Comp::thresholdParam, -30.0f);
                // At 44100 Hz this is 132.3 samples, and the window below is fractional too, so
                // lengths that do not fall on whole samples are covered, also with blocks far
                // shorter than the delay.
                rig.set (Comp::lookaheadParam, 3.0f);
                rig.set (Comp::windowParam, 333.3f);
                rig.set (Comp::autoReleaseParam, 1.0f);
                rig.set (Comp::autoMakeupParam, 1.0f);
                rig.set (Comp::stereoLinkParam, 40.0f);
                rig.comp.getParam (Comp::softClipParam)->setEnabled (true);
                rig.set (Comp::softClipParam, 30.0f);
                rig.comp.setUseMidSideMode (midSide);
                rig.comp.sideCompBy = 1;

                const auto total = rig.samples (0.7);
                const auto left = compressorNoise (total, 21, 0.7f);
                const auto right = compressorSine (220.0, rate, total, 0.6);
                const auto out = rig.run ({ left, right });

                for (const auto& ch : out)
                    for (auto v : ch)
                        ASSERT_TRUE (std::isfinite (v));

                // Finite output is not enough, because a block containing non-numbers is replaced
                // by silence, which is finite as well. The level check makes sure that sound
                // really comes through.
                EXPECT_GT (compressorRms (out[0], total / 2, total / 2), 0.01);
                EXPECT_GT (compressorRms (out[1], total / 2, total / 2), 0.01);
            }
        }
    }
}

//==============================================================================
TEST (CompressorProcessor, ExtraStateRoundTripsAndMissingRoutingMeansMid)
{
    Comp source;
    source.compressorMode = Comp::downwardExpansion;
    source.midCompBy = 1;
    source.sideCompBy = 3;
    source.setUseMidSideMode (true);

    juce::ValueTree state ("Compressor");
    source.saveExtraState (state);
    // The mode is stored as its plain number, so renumbering the modes would change the meaning of
    // states already saved.
    EXPECT_EQ ((int) state.getProperty ("compressorMode"), 2);
    EXPECT_EQ ((int) state.getProperty ("sideCompBy"), 3);
    EXPECT_TRUE ((bool) state.getProperty ("useMidSideMode"));

    Comp target;
    // Cleared first, so that finding it set afterwards proves that loading asked for the curve to
    // be redrawn.
    target.curveNeedsUpdate = false;
    target.loadExtraState (state);
    EXPECT_EQ (target.compressorMode.load(), 2);
    EXPECT_EQ (target.midCompBy.load(), 1);
    EXPECT_EQ (target.sideCompBy.load(), 3);
    EXPECT_TRUE (target.useMidSideMode.load());
    EXPECT_TRUE (target.curveNeedsUpdate.load());

    Comp fresh;
    EXPECT_EQ (fresh.sideCompBy.load(), 2);
    fresh.loadExtraState (juce::ValueTree ("Compressor"));
    // A new processor leaves the side signal alone (2), but a state without the property reads as
    // 0, the mid detector. The two defaults differ on purpose of this check and must not be merged
    // into one.
    EXPECT_EQ (fresh.sideCompBy.load(), 0);
    EXPECT_EQ (fresh.compressorMode.load(), 0);
    EXPECT_FALSE (fresh.useMidSideMode.load());
}

TEST (CompressorProcessor, WholeStateRestoresParametersAndModes)
{
    Comp source;
    source.getParam (Comp::thresholdParam)->setPlainValue (-33.0f);
    source.getParam (Comp::filterFreqParam)->setPlainValue (1200.0f);
    source.getParam (Comp::filterEnabledParam)->setPlainValue (0.0f);
    source.compressorMode = Comp::upwardCompression;

    juce::MemoryBlock chunk;
    source.getStateInformation (chunk);

    Comp target;
    target.setStateInformation (chunk.getData(), (int) chunk.getSize());

    // The restored values are polled for with messages being pumped, and the parameters are read
    // only once the processor is no longer busy, as an earlier read could still see the defaults.
    EXPECT_TRUE (pumpUntil ([&] { return target.compressorMode.load() == Comp::upwardCompression; }));
    EXPECT_TRUE (pumpUntil ([&] { return ! target.isBusy(); }));
    EXPECT_FLOAT_EQ (target.getParam (Comp::thresholdParam)->getPlainValue(), -33.0f);
    // Read from the filter itself and not through the compressor's own index, so this also shows
    // that the restored value reached the embedded filter.
    EXPECT_NEAR (target.detectorFilter.getParam (AutoFilterProcessor::freqIndex)->getPlainValue(), 1200.0f, 1.0f);

    // The detector filter's switch and the compressor's own are stored apart.
    EXPECT_EQ (target.detectorFilter.enabledParam.getPlainValue(), 0.0f);
    EXPECT_EQ (target.enabledParam.getPlainValue(), 1.0f);
}
} // namespace
