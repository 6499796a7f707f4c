// How parameter values reach the compressor's sound: a host change is heard in the next block with
// no message loop running, an automated render sounds the same whether or not the message loop
// runs between blocks, and two instances at different rates in one process each keep time at their
// own rate.

#include "CompressorTestRig.h"
#include "params/ParameterNotifier.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
using namespace fervor::test;
using Comp = CompressorProcessor;

/** Moves a parameter as a host does: the normalised value through the host-side setValue. */
void hostSet (Comp& comp, int index, float plain)
{
    auto* param = comp.getParam (index);
    param->setValue (param->getNormalisableRange().convertTo0to1 (plain));
}

/** Delivers every parameter notification and every message posted so far on the message thread. */
void deliverEverythingPending()
{
    juce::SharedResourcePointer<ParameterNotifier> notifier;
    notifier->deliverAll();

    auto delivered = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([delivered] { *delivered = true; });
    ASSERT_TRUE (pumpUntil ([&] { return delivered->load(); }));
}

CompressorChannels concatenate (CompressorChannels a, const CompressorChannels& b)
{
    for (size_t ch = 0; ch < a.size(); ++ch)
        a[ch].insert (a[ch].end(), b[ch].begin(), b[ch].end());

    return a;
}

//==============================================================================
struct HostChangeCase
{
    const char* what;
    float thresholdBefore, ratioBefore;
    float thresholdAfter, ratioAfter;
    double expectedGainDb;   // a sine of amplitude 0.5 (RMS -9.03 dB) under the new settings
};

TEST (EffectParameterPath, AHostChangeOfThresholdOrRatioIsHeardInTheNextBlock)
{
    const HostChangeCase cases[] = {
        { "threshold 0 -> -30 dB at full ratio",  0.0f,   1.0f, -30.0f, 1.0f, -20.97 },
        { "ratio 0 -> 0.5 at -30 dB",             -30.0f, 0.0f, -30.0f, 0.5f, -10.49 },
        { "both at once",                          0.0f,   0.0f, -40.0f, 1.0f, -30.97 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        CompressorRig rig (48000.0, 256);
        rig.makePlain();
        rig.set (Comp::thresholdParam, c.thresholdBefore);
        rig.set (Comp::ratioParam, c.ratioBefore);
        rig.set (Comp::windowParam, 480.0f);   // ten periods of 1 kHz: a ripple-free RMS
        rig.set (Comp::attackParam, 0.01f);
        rig.settle();

        // The level is steady before the change, so the envelope needs no time to follow.
        const auto sine = compressorSine (1000.0, rig.rate, rig.samples (0.3) / rig.block * rig.block + rig.block, 0.5);
        const CompressorChannels before { std::vector<float> (sine.begin(), sine.end() - rig.block),
                                          std::vector<float> (sine.begin(), sine.end() - rig.block) };
        const auto settled = rig.run (before);
        EXPECT_NEAR (gainToDb (compressorRms (settled[0], (int) settled[0].size() - rig.block, rig.block)
                               / compressorRms (sine, (int) settled[0].size() - rig.block, rig.block)), 0.0, 0.05);

        hostSet (rig.comp, Comp::thresholdParam, c.thresholdAfter);
        hostSet (rig.comp, Comp::ratioParam, c.ratioAfter);

        const std::vector<float> next (sine.end() - rig.block, sine.end());
        const auto out = rig.run ({ next, next });

        for (const auto& channel : out)
            EXPECT_NEAR (gainToDb (compressorRms (channel, 0, rig.block) / compressorRms (next, 0, rig.block)), c.expectedGainDb, 0.3);
    }
}

//==============================================================================
TEST (EffectParameterPath, AnAutomatedRenderSoundsTheSameWithOrWithoutAMessageLoop)
{
    constexpr int numBlocks = 200, blockSize = 256;
    const auto left = compressorNoise (numBlocks * blockSize, 31, 0.6f);
    const auto right = compressorSine (330.0, 48000.0, numBlocks * blockSize, 0.5);

    const auto render = [&] (bool pumpBetweenBlocks)
    {
        CompressorRig rig (48000.0, blockSize);
        rig.set (Comp::windowParam, 64.0f);
        rig.set (Comp::kneeParam, 0.3f);
        CompressorChannels out { {}, {} };

        for (int block = 0; block < numBlocks; ++block)
        {
            // Host automation: several parameters move every block, others now and then.
            const auto t = (float) block / (float) numBlocks;
            hostSet (rig.comp, Comp::thresholdParam, -45.0f * t);
            hostSet (rig.comp, Comp::ratioParam, 0.5f + 0.5f * std::sin (6.0f * t));
            hostSet (rig.comp, Comp::attackParam, 0.5f + 20.0f * t);
            hostSet (rig.comp, Comp::releaseParam, 200.0f - 150.0f * t);
            hostSet (rig.comp, Comp::preGainParam, 6.0f * t);
            hostSet (rig.comp, Comp::postGainParam, block % 50 < 25 ? 3.0f : 0.0f);
            hostSet (rig.comp, Comp::stereoLinkParam, block % 40 < 20 ? 0.0f : 80.0f);
            hostSet (rig.comp, Comp::lookaheadParam, block < 100 ? 2.0f : 5.0f);
            hostSet (rig.comp, Comp::usePeakParam, block % 60 < 30 ? 0.0f : 1.0f);

            const auto start = (size_t) (block * blockSize);
            const CompressorChannels in { std::vector<float> (left.begin() + (long) start, left.begin() + (long) start + blockSize),
                                          std::vector<float> (right.begin() + (long) start, right.begin() + (long) start + blockSize) };
            out = concatenate (std::move (out), rig.run (in));

            if (pumpBetweenBlocks)
                deliverEverythingPending();
        }

        return out;
    };

    const auto quiet = render (false);
    const auto pumped = render (true);

    EXPECT_EQ (quiet, pumped);
    EXPECT_GT (compressorRms (quiet[0], 0, numBlocks * blockSize), 0.05);
}

//==============================================================================
TEST (EffectParameterPath, TwoInstancesAtDifferentRatesEachKeepTheirOwnTimeConstants)
{
    constexpr float attackMs = 10.0f, releaseMs = 100.0f;
    constexpr float threshold = -40.0f, ratioAmount = 0.5f, low = 0.005f, high = 0.5f;

    // Prepared one after the other: the second preparation is the process's latest.
    CompressorRig slow (44100.0, 512), fast (96000.0, 480);

    for (auto* rig : { &slow, &fast })
    {
        rig->makePlain();
        rig->set (Comp::thresholdParam, threshold);
        rig->set (Comp::ratioParam, ratioAmount);
        rig->set (Comp::windowParam, 1.0f);   // the RMS of a one-sample window is |x|
        rig->set (Comp::attackParam, attackMs);
        rig->set (Comp::releaseParam, releaseMs);
        rig->settle();
    }

    // A DC step up and back down for each, rendered in alternating chunks.
    const auto stepInput = [&] (const CompressorRig& rig)
    {
        std::vector<float> in ((size_t) rig.samples (1.5), low);
        std::fill (in.begin() + rig.samples (0.2), in.begin() + rig.samples (0.8), high);
        return in;
    };

    const auto slowIn = stepInput (slow), fastIn = stepInput (fast);
    CompressorChannels slowOut { {}, {} }, fastOut { {}, {} };

    for (size_t pos = 0; pos < fastIn.size(); pos += 4800)
    {
        const auto chunk = [pos] (const std::vector<float>& in)
        {
            const auto end = std::min (in.size(), pos + 4800);
            return pos < end ? std::vector<float> (in.begin() + (long) pos, in.begin() + (long) end) : std::vector<float>();
        };

        if (const auto s = chunk (slowIn); ! s.empty())
            slowOut = concatenate (std::move (slowOut), slow.run ({ s, s }));

        const auto f = chunk (fastIn);
        fastOut = concatenate (std::move (fastOut), fast.run ({ f, f }));
    }

    for (auto [rig, in, out] : { std::tuple { &slow, &slowIn, &slowOut }, std::tuple { &fast, &fastIn, &fastOut } })
    {
        SCOPED_TRACE ("rate " + std::to_string (rig->rate));
        const auto env = envelopeFromGain ((*out)[0], *in, threshold, ratioAmount);
        const auto attack = timeConstantSamples (env, rig->samples (0.2), low, high);
        const auto release = timeConstantSamples (env, rig->samples (0.8), high, low);

        EXPECT_NEAR (attack / rig->rate * 1000.0, attackMs, attackMs * 0.05);
        EXPECT_NEAR (release / rig->rate * 1000.0, releaseMs, releaseMs * 0.05);
    }
}

TEST (EffectParameterPath, LookaheadDelayFollowsTheInstancesOwnRate)
{
    // 5 ms of lookahead, each instance prepared in turn; the process's latest rate is the other's.
    struct Case { double rate; int expected; };
    const Case cases[] = { { 44100.0, 220 }, { 96000.0, 480 } };

    CompressorRig first (cases[0].rate, 512), second (cases[1].rate, 512);
    CompressorRig* rigs[] = { &first, &second };

    for (int k = 0; k < 2; ++k)
    {
        SCOPED_TRACE ("rate " + std::to_string (cases[k].rate));
        auto& rig = *rigs[k];
        rig.makePlain();
        rig.set (Comp::ratioParam, 0.0f);
        hostSet (rig.comp, Comp::lookaheadParam, 5.0f);
        rig.settle();

        // An impulse comes out delayed by the lookahead at this instance's rate.
        std::vector<float> in ((size_t) rig.samples (0.05), 0.0f);
        in[100] = 0.5f;
        const auto out = rig.run ({ in, in });
        const auto peak = std::max_element (out[0].begin(), out[0].end(), [] (float a, float b) { return std::abs (a) < std::abs (b); });
        EXPECT_EQ ((int) (peak - out[0].begin()) - 100, cases[k].expected);

        // The host hears of the same latency, from the message thread.
        EXPECT_TRUE (pumpUntil ([&] { return rig.comp.getLatencySamples() == cases[k].expected; }));
    }
}
} // namespace
