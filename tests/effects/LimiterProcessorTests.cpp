// The limiter: three embedded compressors in the order compressor, gate, expander, with their
// main controls shared under the limiter's names, and a bypass that leaves the block untouched.

#include <gtest/gtest.h>

#include "CompressorTestRig.h"
#include "effects/LimiterProcessor.h"

#include <array>

using namespace fervor::test;

namespace
{
using Comp = CompressorProcessor;
constexpr double rate = 48000.0;
constexpr int block = 512;

/** Loud bursts over a quiet bed, so every stage has something to act on. */
CompressorChannels burstsOverABed (int numSamples)
{
    // Different seeds give the channels different noise, so swapped or merged channels would
    // change the result.
    auto left = compressorNoise (numSamples, 11, 0.02f);
    auto right = compressorNoise (numSamples, 12, 0.02f);
    const auto tone = compressorSine (330.0, rate, numSamples, 0.9);

    for (int i = 0; i < numSamples; ++i)
    {
        // Quiet and loud stretches of 6000 samples alternate, 125 ms each at 48 kHz: samples 0 to
        // 5999 hold only the bed, 6000 to 11999 add the tone, and so on. The right channel's tone
        // peaks at 0.72 against 0.9 on the left.
        if ((i / 6000) % 2 == 1)
        {
            left[(size_t) i] += tone[(size_t) i];
            right[(size_t) i] += 0.8f * tone[(size_t) i];
        }
    }

    return { left, right };
}

/** A stand-alone compressor set exactly as one of the limiter's stages. */
void copyStage (const Comp& stage, Comp& copy)
{
    for (int i = 0; i < stage.getNumParams(); ++i)
        copy.getParam (i)->setNormalisedValue (stage.getParam (i)->getNormalisedValue(), false, 0.0);

    // The mode is copied apart from the parameter loop and written straight to the field, so the
    // curve is marked for an update by hand.
    copy.compressorMode = stage.compressorMode.load();
    copy.curveNeedsUpdate = true;
}

/** The limiter's three stages rebuilt as separate compressors run in the given order. */
CompressorChannels runChain (LimiterProcessor& limiter, const std::array<int, 3>& order, const CompressorChannels& in)
{
    // The stages are new compressors, so their envelopes start from rest as the limiter's do. The
    // entries of order index the sources below: 0 compressor, 1 gate, 2 expander.
    std::array<Comp, 3> stages;
    const Comp* sources[] = { &limiter.compressor, &limiter.gate, &limiter.expander };
    CompressorPlayHead playHead;

    for (size_t k = 0; k < 3; ++k)
    {
        // Settings are copied before the stage is prepared, so preparation already sees the final
        // values and mode.
        copyStage (*sources[order[k]], stages[k]);
        prepareEffect (stages[k], playHead, rate, block);
    }

    auto signal = in;

    // The whole signal passes through one stage before the next starts. That can equal a limiter
    // that chains the stages block by block, because each stage still receives the same samples in
    // the same order.
    for (auto& stage : stages)
        signal = runInBlocks (stage, signal, block);

    return signal;
}

// Loops over the sizes of a, so b needs at least as many channels and samples.
double largestDifference (const CompressorChannels& a, const CompressorChannels& b)
{
    double worst = 0.0;

    for (size_t ch = 0; ch < a.size(); ++ch)
        for (size_t i = 0; i < a[ch].size(); ++i)
            worst = std::max (worst, (double) std::abs (a[ch][i] - b[ch][i]));

    return worst;
}

struct LimiterRig
{
    LimiterRig() { prepareEffect (limiter, playHead, rate, block); }

    CompressorChannels run (const CompressorChannels& in) { return runInBlocks (limiter, in, block); }

    LimiterProcessor limiter;
    CompressorPlayHead playHead;
};
} // namespace

TEST (Limiter, TheStagesRunCompressorThenGateThenExpander)
{
    const auto in = burstsOverABed ((int) rate);

    LimiterRig rig;
    const auto out = rig.run (in);

    // The chains take their settings from the rig's limiter, so they follow its tuning without
    // repeating any values here.
    const auto inOrder = runChain (rig.limiter, { 0, 1, 2 }, in);
    const auto listOrder = runChain (rig.limiter, { 0, 2, 1 }, in);

    // The comparison is exact, sample for sample. The check after it shows that this input can
    // tell the two orders apart; without that, a match would prove little about the order.
    EXPECT_EQ (out, inOrder);
    // The order of the control list would sound different.
    EXPECT_GT (largestDifference (out, listOrder), 1.0e-3);
}

TEST (Limiter, SwitchedOffTheBlockPassesBitExactAndNoStageAdvances)
{
    LimiterRig rig;
    rig.limiter.enabledParam.setPlainValue (0.0f);

    const auto in = burstsOverABed ((int) rate / 2);
    EXPECT_EQ (rig.run (in), in);

    // The bursts would have moved these values had a stage run, so zeros show that the stages were
    // skipped and not merely left out of the output.
    for (const Comp* stage : { &rig.limiter.compressor, &rig.limiter.gate, &rig.limiter.expander })
    {
        EXPECT_EQ (stage->envelope[0], 0.0f);
        EXPECT_EQ (stage->inputLevel[0].load(), 0.0f);
    }

    // Switched on again, the same input is limited.
    rig.limiter.enabledParam.setPlainValue (1.0f);
    EXPECT_NE (rig.run (in), in);
}

TEST (Limiter, LoudPassagesComeOutLowerThanTheyGoIn)
{
    LimiterRig rig;
    const auto loud = compressorSine (440.0, rate, (int) rate, 1.0);
    const auto out = rig.run ({ loud, loud });

    // Only the last quarter of a second is measured, samples 36000 to 47999, so the attack and any
    // gain ramps at the start do not count.
    const auto lastQuarter = (int) rate * 3 / 4;
    const auto inRms = compressorRms (loud, lastQuarter, (int) rate / 4);
    const auto outRms = compressorRms (out[0], lastQuarter, (int) rate / 4);

    // Below -3 dB means that the output RMS is under about 0.71 of the input RMS.
    EXPECT_LT (gainToDb (outRms / inRms), -3.0);

    for (const auto& channel : out)
        for (auto v : channel)
            ASSERT_TRUE (std::isfinite (v) && std::abs (v) <= 1.0f);
}

TEST (Limiter, ControlsAreTheStagesOwnValues)
{
    LimiterProcessor limiter;

    // Each row ties a limiter index to a parameter of one stage. The ID and the displayed name are
    // kept apart because they can differ, as with "PreGain" and "Pregain". The stage is held by
    // reference, so the limiter must outlive the table.
    const struct
    {
        int index;
        const char* name;
        const char* shown;
        const Comp& stage;
        int source;
    } aliases[] = {
        { LimiterProcessor::preGainIndex, "PreGain", "Pregain", limiter.compressor, Comp::preGainParam },
        { LimiterProcessor::compRatioIndex, "Comp Ratio", "Comp Ratio", limiter.compressor, Comp::ratioParam },
        { LimiterProcessor::expThresholdIndex, "Exp Threshold", "Exp Threshold", limiter.expander, Comp::thresholdParam },
        { LimiterProcessor::expReleaseIndex, "Exp Release", "Exp Release", limiter.expander, Comp::releaseParam },
        { LimiterProcessor::gateAttackIndex, "Gate Attack", "Gate Attack", limiter.gate, Comp::attackParam },
        { LimiterProcessor::postGainIndex, "PostGain", "Post Gain", limiter.compressor, Comp::postGainParam },
    };

    ASSERT_EQ (limiter.getNumParams(), LimiterProcessor::numParameters);

    for (const auto& a : aliases)
    {
        SCOPED_TRACE (a.name);
        auto* param = limiter.getParam (a.index);
        EXPECT_EQ (param->getParameterID(), a.name);
        EXPECT_EQ (param->getName (64), a.shown);

        // Moving the limiter's control moves the stage's own parameter.
        param->setNormalisedValue (0.37f, false, 0.0);
        EXPECT_FLOAT_EQ (a.stage.getParam (a.source)->getNormalisedValue(), 0.37f);
    }

    // The compressor is tuned as a limiter; the gate and expander keep the compressor's defaults.
    Comp plain;
    // The loop above has already moved six controls of this limiter to 0.37. The values checked
    // from here on are ones it did not touch, so a new row in the table for one of them would
    // break these checks.
    EXPECT_FLOAT_EQ (limiter.compressor.getParam (Comp::releaseParam)->getPlainValue(), 70.0f);
    EXPECT_FLOAT_EQ (limiter.compressor.getParam (Comp::softClipParam)->getPlainValue(), 1.0f);
    EXPECT_FLOAT_EQ (limiter.gate.getParam (Comp::releaseParam)->getPlainValue(),
                     plain.getParam (Comp::releaseParam)->getPlainValue());
    // The three stages share one class and differ in mode, which is what makes one a gate and
    // another an expander.
    EXPECT_EQ (limiter.compressor.compressorMode.load(), Comp::downwardCompression);
    EXPECT_EQ (limiter.gate.compressorMode.load(), Comp::downwardExpansion);
    EXPECT_EQ (limiter.expander.compressorMode.load(), Comp::upwardCompression);
}
