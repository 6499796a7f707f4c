/*
 * Drives an AudioNode with buffers of known content and checks its gain stage, its level meters
 * and its saved state. Most gain tests feed ones, so each output sample reads directly as the gain
 * applied to it. The node works in blocks: updateGains picks up the parameter values, then
 * applyGains moves the samples towards them along a ramp. Tests of steady gain therefore run
 * settle first. At 44100 Hz the 10 ms ramp lasts 441 samples, just under seven blocks of 64.
 */
#include <gtest/gtest.h>

#include "core/processor/AudioNode.h"
#include "core/MySharedData.h"
#include "params/MidiParam.h"

namespace
{
struct AudioNodeTest : ::testing::Test
{
    std::shared_ptr<MySharedData> shared = getSharedData();
    AudioNode node;

    void SetUp() override { node.prepare (44100.0, 64); }

    static juce::AudioBuffer<float> ones (int channels, int samples)
    {
        juce::AudioBuffer<float> b (channels, samples);

        for (int ch = 0; ch < channels; ++ch)
            juce::FloatVectorOperations::fill (b.getWritePointer (ch), 1.0f, samples);

        return b;
    }

    /** Runs blocks of ones through the gain stage until the ramp has settled. */
    void settle()
    {
        // Ten blocks are 640 samples, more than the 441 of the ramp.
        for (int i = 0; i < 10; ++i)
        {
            auto b = ones (2, 64);
            node.updateGains();
            node.applyGains (b);
        }
    }
};
} // namespace

TEST_F (AudioNodeTest, CentredPanAndUnityVolumeGiveMinusThreeDecibelsPerSide)
{
    settle();
    auto b = ones (2, 64);
    node.updateGains();
    node.applyGains (b);
    // -3 dB is 10^(-3/20), about 0.70795.
    EXPECT_NEAR (b.getSample (0, 10), 0.70795f, 1.0e-4f);
    EXPECT_NEAR (b.getSample (1, 10), 0.70795f, 1.0e-4f);

    node.getVolumeParam().getValueObject()->setValue (-80.0f);
    node.getVolumeParam().getValueObject()->setValue (-80.0f);
    settle();
    auto quiet = ones (2, 64);
    node.updateGains();
    node.applyGains (quiet);
    // -80 dB is a factor of 0.0001, on top of the -3 dB of the centred pan. Sample 0 is enough to
    // look at because settle has finished the ramp.
    EXPECT_NEAR (quiet.getSample (0, 0), 0.0001f * 0.70795f, 1.0e-7f);
}

TEST_F (AudioNodeTest, PanGainsAtTheEnds)
{
    // The flag selects the side: with false the gain vanishes at the upper end of the pan range,
    // with true at the lower end. The silent side must be exactly 0 already at 0.99 and 0.01,
    // while the other side, at -0.0303 dB, is about 0.9965 and not quite 1.
    EXPECT_NEAR (AudioNode::panGain (0.5f, false), 0.70795f, 1.0e-4f);
    EXPECT_EQ (AudioNode::panGain (0.99f, false), 0.0f);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (AudioNode::panGain (0.99f, true)), -0.0303f, 1.0e-3f);
    EXPECT_EQ (AudioNode::panGain (0.01f, true), 0.0f);
}

TEST_F (AudioNodeTest, VolumeChangeRampsLinearlyOverTenMillisecondsAcrossBlocks)
{
    settle();
    node.getVolumeParam().getValueObject()->setValue (-80.0f);

    std::vector<float> gains;

    for (int block = 0; block < 8; ++block)
    {
        auto b = ones (2, 64);
        node.updateGains();
        node.applyGains (b);

        for (int i = 0; i < 64; ++i)
            gains.push_back (b.getSample (0, i));
    }

    const auto start = 0.70795f, end = 0.0001f * 0.70795f;
    // The tolerance is far smaller than one step of the ramp, about 0.0016, so the first sample
    // must still carry the old gain.
    EXPECT_NEAR (gains[0], start, 1.0e-4f);
    // Linear all the way: the step is the same at a block boundary as inside a block.
    const auto step = gains[1] - gains[0];
    EXPECT_LT (step, 0.0f);
    EXPECT_NEAR (gains[64] - gains[63], step, 1.0e-5f);
    EXPECT_NEAR (gains[200] - gains[199], step, 1.0e-5f);
    // The whole way from 0.70795 to almost 0 is spread over 441 samples, about -0.0016 for each.
    EXPECT_NEAR (step, (end - start) / 441.0f, 1.0e-5f);
    // Still moving in the seventh block, settled in the eighth.
    EXPECT_GT (gains[6 * 64 + 10], end + 1.0e-3f);
    // Index 458 lies beyond the 441 samples of the ramp. The check before it looks at index 394,
    // where 47 steps, about 0.075, are still to go.
    EXPECT_NEAR (gains[7 * 64 + 10], end, 1.0e-6f);
}

TEST_F (AudioNodeTest, MuteSilencesAfterTheRampAndMetersDecay)
{
    settle();
    node.getMuteParam().getValueObject()->setValue (1.0f);

    // Eight blocks are 512 samples, so the ramp to silence ends inside this loop. The early blocks
    // are still audible and give the output meter a level to fall from.
    for (int block = 0; block < 8; ++block)
    {
        auto b = ones (2, 64);
        node.updateGains();
        node.applyGains (b);
        node.processOutput (b);
    }

    auto b = ones (2, 64);
    node.updateGains();
    node.applyGains (b);
    // Exactly 0 is expected, not merely a very small gain.
    EXPECT_EQ (b.getMagnitude (0, 0, 64), 0.0f);
    EXPECT_EQ (b.getMagnitude (1, 0, 64), 0.0f);

    const auto before = node.outputRms[0];
    node.processOutput (b);
    EXPECT_LT (node.outputRms[0], before);
}

TEST_F (AudioNodeTest, MetersRiseAtOnceAndDecayToExactlyZero)
{
    juce::AudioBuffer<float> half (2, 64);
    half.clear();
    juce::FloatVectorOperations::fill (half.getWritePointer (0), 0.5f, 64);
    // For a constant signal RMS and peak are the same, so both meters must show 0.5 after a single
    // block.
    node.processInput (half);
    EXPECT_NEAR (node.inputRms[0], 0.5f, 1.0e-6f);
    EXPECT_NEAR (node.inputPeak[0], 0.5f, 1.0e-6f);

    juce::AudioBuffer<float> silence (2, 64);
    silence.clear();
    // clear() also flags the buffer as cleared. Dropping the flag makes the zeros count as
    // ordinary samples.
    silence.setNotClear();
    juce::FloatVectorOperations::clear (silence.getWritePointer (0), 64);
    juce::FloatVectorOperations::clear (silence.getWritePointer (1), 64);

    float expected = 0.5f;

    // From 0.5, a factor of 0.95 per block falls below 0.00001 after about 211 blocks, so 400 is
    // only a stop for a meter that never reaches 0. Below that threshold the exact value is no
    // longer compared.
    for (int k = 1; k < 400 && node.inputRms[0] > 0.0f; ++k)
    {
        node.processInput (silence);
        expected *= 0.95f;

        if (expected >= 0.00001f)
        {
            EXPECT_NEAR (node.inputRms[0], expected, 1.0e-5f) << "block " << k;
        }
    }

    // Multiplying by 0.95 alone would leave about 6.5e-10 after 399 blocks, so the meter has to
    // snap to 0.
    EXPECT_EQ (node.inputRms[0], 0.0f);
    EXPECT_EQ (node.inputRms[7], 0.0f) << "an index beyond the channels reads 0";
}

TEST_F (AudioNodeTest, MonoBufferUsesTheLeftGainAndGrowsTheMeters)
{
    settle();
    auto mono = ones (1, 64);
    node.updateGains();
    node.applyGains (mono);
    EXPECT_NEAR (mono.getSample (0, 5), 0.70795f, 1.0e-4f);

    node.processOutput (mono);
    // The number of meter channels follows the buffer: one after the mono block, two after the
    // stereo block.
    EXPECT_EQ (node.outputRms.size(), 1);
    auto stereo = ones (2, 64);
    node.processOutput (stereo);
    EXPECT_EQ (node.outputRms.size(), 2);
}

TEST_F (AudioNodeTest, EmptyOrClearBuffersAndZeroSampleRateLeaveSamplesAlone)
{
    juce::AudioBuffer<float> empty (2, 0);
    node.updateGains();
    node.applyGains (empty);
    node.processInput (empty);
    EXPECT_EQ (node.inputRms[0], 0.0f);

    // Without a sample rate the gain stage must pass samples through: they stay 1 and do not
    // become 0.70795.
    node.prepare (0.0, 64);
    auto b = ones (2, 64);
    node.updateGains();
    node.applyGains (b);
    EXPECT_EQ (b.getSample (0, 3), 1.0f);
    node.processInput (b);
    EXPECT_GT (node.inputRms[0], 0.9f) << "the meters still measure";
}

TEST_F (AudioNodeTest, StateRoundTripKeepsTheFourParameters)
{
    node.getVolumeParam().getValueObject()->setValue (-12.0f);
    node.getPanParam().getValueObject()->setValue (40.0f);
    node.getMuteParam().getValueObject()->setValue (1.0f);
    node.getSoloParam().getValueObject()->setValue (1.0f);

    juce::ValueTree state ("state");
    node.saveState (state);
    EXPECT_EQ (state.getNumChildren(), 4);

    // A fresh node is used, so the values it reports must have come from the saved state.
    AudioNode other;
    other.loadState (state);
    EXPECT_FLOAT_EQ (other.getVolumeParam().getPlainValue(), -12.0f);
    EXPECT_FLOAT_EQ (other.getPanParam().getPlainValue(), 40.0f);
    EXPECT_EQ (other.getMuteParam().getPlainValue(), 1.0f);
    EXPECT_EQ (other.getSoloParam().getPlainValue(), 1.0f);
    EXPECT_EQ (other.getSoloParam().getName (10), "S");
}
