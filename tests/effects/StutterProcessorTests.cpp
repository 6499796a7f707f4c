// The stutter measured by its sound and its grain: lengths in measures, starts snapped to the
// window grid, the grain's size at a pitch, fades that keep the loop click-free, the start moving
// by "Grain Move" on each pass, a switched-off stutter passing the input, and the guards: lengths
// under a sample, no bar yet, a bounded level match.

#include "ModulatedEffectRig.h"

#include "effects/StutterProcessor.h"

#include <gtest/gtest.h>

namespace
{
using namespace fervor::test;
using S = StutterProcessor;

constexpr double rate = 48000.0;
constexpr int bar = 96000;   // 120 bpm, 4/4

TEST (Stutter, GrainsStartOnTheWindowGrid)
{
    struct SnapCase { int requested, expected; };
    const SnapCase cases[] = { { 30000, 24000 }, { 35000, 36000 }, { 48000, 48000 }, { 95000, 0 }, { 5000, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.requested);
        S stutter;
        EffectRig rig (stutter, rate, 512, 120.0);
        rig.runStereo (std::vector<float> (2048, 0.0f));

        ASSERT_EQ (stutter.getBarLength(), bar);
        EXPECT_EQ (stutter.getGrainLengthSamples(), 12000.0f);
        EXPECT_EQ (stutter.getWindowLengthSamples(), 12000.0f);

        // As the editor's click does: through "Grain Position", taken at the next block.
        hostSetPlain (stutter, S::positionIndex, 100.0f * (float) c.requested / (float) bar);
        rig.runStereo (std::vector<float> (512, 0.0f));

        EXPECT_EQ (stutter.getGrainStart(), c.expected);
        EXPECT_NEAR (stutter.getParam (S::positionIndex)->getNormalisedValue(), (float) c.expected / bar, 1.0e-4f);
    }
}

TEST (Stutter, TheGrainHoldsItsLengthAtThePitch)
{
    struct PitchCase { float semitones; int samples; };
    const PitchCase cases[] = { { 0.0f, 12001 }, { 12.0f, 24001 }, { -12.0f, 6001 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.semitones);
        S stutter;
        stutter.getParam (S::freqIndex)->setPlainValue (c.semitones);
        EffectRig rig (stutter, rate, 512, 120.0);
        rig.runStereo (std::vector<float> (2048, 0.0f));
        EXPECT_EQ (stutter.getGrainBufferLength(), c.samples);
    }
}

/** Records a steady level for a bar, then starts a grain that replaces the input. */
std::vector<float> loopOfSteadyLevel (S& stutter, EffectRig& rig, int loopSamples)
{
    stutter.replaceInput = true;
    rig.runStereo (std::vector<float> (bar, 0.5f));
    hostSetPlain (stutter, S::positionIndex, 25.0f);
    return rig.runStereo (std::vector<float> ((size_t) loopSamples, 0.0f))[0];
}

TEST (Stutter, TheLoopFadesAtTheGrainsEndsWithoutAClick)
{
    for (const float fade : { 0.0f, 50.0f })
    {
        SCOPED_TRACE (fade);
        S stutter;
        stutter.getParam (S::fadeIndex)->setPlainValue (fade);
        EffectRig rig (stutter, rate, 512, 120.0);

        const auto out = loopOfSteadyLevel (stutter, rig, 48000);

        // The loop dips to silence at each end of the grain and rises again in even steps: a
        // millisecond (48 samples) at least.
        const auto lowest = *std::min_element (out.begin() + 2048, out.end());
        EXPECT_LT (lowest, 0.02f);
        EXPECT_LE (largestStep (out, 2048, (int) out.size()), 0.5 / 48.0 + 1.0e-3);

        const auto loudest = *std::max_element (out.begin() + 2048, out.end());
        EXPECT_NEAR (loudest, 0.5f, 0.01f);

        // A longer fade makes the dip wider: the share of the loop below half level.
        const auto quiet = std::count_if (out.begin() + 12001, out.begin() + 36003, [] (float v) { return v < 0.25f; });
        EXPECT_NEAR ((double) quiet / 24002.0, fade > 0.0f ? 0.25 : 48.0 / 12001.0, 0.02);
    }
}

TEST (Stutter, GrainMoveShiftsTheStartOnEachPass)
{
    S stutter;
    stutter.getParam (S::moveIndex)->setPlainValue (1.0f);   // one grain length per pass
    EffectRig rig (stutter, rate, 500, 120.0);
    rig.runStereo (std::vector<float> (bar, 0.5f));
    hostSetPlain (stutter, S::positionIndex, 25.0f);
    rig.runStereo (std::vector<float> (500, 0.0f));
    ASSERT_EQ (stutter.getGrainStart(), 24000);

    std::vector<int> starts;
    rig.beforeBlock = [&] (int) { if (starts.empty() || starts.back() != stutter.getGrainStart()) starts.push_back (stutter.getGrainStart()); };
    rig.runStereo (std::vector<float> (12001 * 3 + 1000, 0.0f));

    ASSERT_GE (starts.size(), 4u);
    for (size_t i = 1; i < 4; ++i)
        EXPECT_EQ (starts[i], (starts[i - 1] + 12000) % bar) << i;
}

TEST (Stutter, SwitchedOffItPassesTheInput)
{
    S stutter;
    stutter.enabledParam.setPlainValue (0.0f);
    EffectRig rig (stutter, rate, 512, 120.0);
    const auto in = whiteNoise (24000, 4, 0.5f);
    const auto out = rig.runStereo (in);

    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_EQ (out[0][i], in[i]) << i;
}

TEST (Stutter, TinyLengthsAndAMissingBarNeverDivideByZero)
{
    S unprepared;
    EXPECT_EQ (unprepared.getGrainLengthSamples(), 0.0f);   // no bar yet
    unprepared.startGrain (30000);
    EXPECT_EQ (unprepared.getGrainStart(), 0);

    S stutter;
    for (const int index : { (int) S::lengthIndex, (int) S::windowIndex })
    {
        auto* p = stutter.getParam (index);
        p->setBeatQuantisation (0);
        p->setUnits ("ms");
        p->setPlainValue (0.01f);   // under a sample
    }

    EffectRig rig (stutter, rate, 512, 120.0);
    stutter.levelMatch = true;
    hostSetPlain (stutter, S::positionIndex, 40.0f);
    const auto out = rig.runStereo (whiteNoise (48000, 5, 0.5f));

    for (const auto v : out[0])
        ASSERT_TRUE (std::isfinite (v) && std::abs (v) <= 0.5f * S::maxLevelGain * 2.0f);
}

TEST (Stutter, TheLevelMatchGainIsBounded)
{
    S stutter;
    stutter.levelMatch = true;
    stutter.replaceInput = true;
    EffectRig rig (stutter, rate, 512, 120.0);

    // The bar holds near silence; the grain replaces a loud input: the gain stops at its bound.
    rig.runStereo (std::vector<float> (bar, 1.0e-4f));
    hostSetPlain (stutter, S::positionIndex, 25.0f);
    const auto out = rig.runStereo (std::vector<float> (48000, 0.5f));

    for (const auto v : out[0])
        ASSERT_LE (std::abs (v), 1.0e-4f * S::maxLevelGain * 1.01f + 0.5f * 1.0e-3f);
}
} // namespace
