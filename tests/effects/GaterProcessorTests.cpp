// The chance gate measured by its sound: which sixteenth-note steps open it for each step chance
// (at the step's first sample), a stopped transport that triggers nothing, the gain range (open
// passes the signal unchanged, closed silences it), a jump backwards drawing at the new step,
// and the sequence's state.

#include "ModulatedEffectRig.h"
#include "support/ProcessorWaits.h"

#include "effects/GaterProcessor.h"

#include <gtest/gtest.h>

namespace
{
using namespace fervor::test;
using G = GaterProcessor;

constexpr double rate = 48000.0;
constexpr int stepLength = 6000;   // a sixteenth note at 120 bpm

TEST (ChanceGate, EachStepOpensOrClosesTheGateByItsChance)
{
    // Steps with chance 1 always open, those with 0 always close.
    const float chances[ChanceSequence::numSteps] = { 1, 0, 1, 1, 0, 0, 1, 0, 0, 1, 0, 1, 1, 1, 0, 0 };
    G gate;

    for (int s = 0; s < ChanceSequence::numSteps; ++s)
        gate.sequence.setProbability (s, chances[s]);

    EffectRig rig (gate, rate, 480, 120.0);
    const auto out = rig.runStereo (std::vector<float> (stepLength * 32, 1.0f));

    for (int k = 0; k < 32; ++k)
    {
        SCOPED_TRACE (k);
        const bool open = chances[k % 16] > 0.5f;
        const auto lateInStep = (size_t) (k * stepLength + stepLength - 10);
        const auto early = (size_t) (k * stepLength + 3 * G::stepSlice);

        EXPECT_NEAR (out[0][lateInStep], open ? 1.0f : 0.0f, 1.0e-3f);
        EXPECT_EQ (out[0][lateInStep], out[1][lateInStep]);

        // An opening step rises from its own first sample on, not from the block's.
        if (open && k > 0 && chances[(k - 1) % 16] < 0.5f)
        {
            EXPECT_LT (out[0][(size_t) (k * stepLength) - 1], 1.0e-3f);
            EXPECT_GT (out[0][early], 0.99f);
        }
    }

    EXPECT_LE (largestStep (out[0], 0, (int) out[0].size()), 1.0 / G::stepSlice + 1.0e-3);
}

TEST (ChanceGate, AStoppedTransportTriggersNothing)
{
    G gate;

    for (int s = 0; s < ChanceSequence::numSteps; ++s)
        gate.sequence.setProbability (s, 1.0f);

    EffectRig rig (gate, rate, 512, 120.0);
    rig.runStereo (std::vector<float> (stepLength * 3, 1.0f));

    // The transport stops where it is; no step changes, so closing every step changes nothing.
    for (int s = 0; s < ChanceSequence::numSteps; ++s)
        gate.sequence.setProbability (s, 0.0f);

    auto stopped = rig.playHead.position;
    stopped.setIsPlaying (false);
    gate.shared->getPlayHead().setPosition (stopped);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    for (int block = 0; block < 40; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 1.0f, 512);

        gate.processBlock (buffer, midi);
        ASSERT_NEAR (buffer.getSample (0, 511), 1.0f, 1.0e-4f) << block;
    }
}

TEST (ChanceGate, TheStepChancesComeBackFromTheState)
{
    G original;

    for (int s = 0; s < ChanceSequence::numSteps; ++s)
        original.sequence.setProbability (s, (float) s / 15.0f);

    juce::MemoryBlock chunk;
    original.getStateInformation (chunk);

    G restored;
    restored.setStateInformation (chunk.getData(), (int) chunk.getSize());
    ASSERT_TRUE (waitUntilIdle (restored));

    for (int s = 0; s < ChanceSequence::numSteps; ++s)
        EXPECT_NEAR (restored.sequence.getProbability (s), (float) s / 15.0f, 1.0e-6f) << s;
}

TEST (ChanceGate, AJumpBackwardsDrawsAtTheNewStep)
{
    // Only step 2 opens. Playing steps 4.. keeps the gate shut; a jump back into step 2 opens it.
    G gate;
    gate.sequence.setProbability (2, 1.0f);

    EffectRig rig (gate, rate, 500, 120.0);
    rig.samplesPlayed = stepLength * 4;
    const auto before = rig.runStereo (std::vector<float> (stepLength, 1.0f));
    EXPECT_LT (before[0].back(), 1.0e-3f);

    rig.samplesPlayed = stepLength * 2 + 1000;
    const auto after = rig.runStereo (std::vector<float> (2000, 1.0f));
    EXPECT_NEAR (after[0].back(), 1.0f, 1.0e-3f);
}
} // namespace
