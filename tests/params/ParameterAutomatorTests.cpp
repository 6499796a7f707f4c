/*
 * Tests the automator that swings a MidiParam around a base value with an oscillator. The fixture
 * sets a sample rate and a 4/4 transport at 120 bpm, since the oscillator's increment is worked
 * out from them, and supplies a target parameter at the middle of its range. Tests then set depth,
 * rate or base, process blocks and read the target's plain value. The rest check how settings
 * reach the oscillator and what a saved state restores.
 */
#include "params/ParameterAutomator.h"

#include "core/MySharedData.h"
#include "params/MidiParam.h"

#include <gtest/gtest.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr float twoPi = 6.2831855f;

/** A host play head that reports only a tempo. */
struct TempoPlayHead : public juce::AudioPlayHead
{
    // Time signature and play state stay unset in the returned position; the fixture puts those in
    // the shared transport.
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        return info;
    }

    double bpm = 120.0;
};

struct AutomatorTest : public ::testing::Test
{
    void SetUp() override
    {
        // The shared data is filled before a test builds its automator, so the first increment
        // already rests on 48000 Hz and 120 bpm.
        shared = getSharedData();
        shared->setDeviceSetupSampleRate (sampleRate);
        juce::AudioPlayHead::PositionInfo position;
        position.setBpm (120.0);
        position.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
        position.setIsPlaying (true);
        shared->getPlayHead().setPosition (position);

        target = std::make_unique<MidiParam> ("Cutoff", juce::NormalisableRange<float> (0.0f, 100.0f));
        // 50 in the range 0 to 100 is a normalised 0.5, the base value the tests expect from a new
        // automator.
        target->setPlainValue (50.0f);
    }

    /** Runs the automation for a number of blocks and records the target after each. */
    std::vector<float> run (ParameterAutomator& automator, int numBlocks, int blockSize, juce::AudioPlayHead* playHead = nullptr)
    {
        // Only the value at the end of a block is recorded, so the extremes found later are
        // sampled and need a small tolerance. Without a play head argument, the fixture's own one
        // is used.
        std::vector<float> values;
        for (int i = 0; i < numBlocks; ++i)
        {
            automator.process (blockSize, playHead != nullptr ? playHead : &hostPlayHead);
            values.push_back (target->getPlainValue());
        }
        return values;
    }

    std::shared_ptr<MySharedData> shared;
    std::unique_ptr<MidiParam> target;
    TempoPlayHead hostPlayHead;
};
} // namespace

TEST_F (AutomatorTest, StartsStoppedAroundTheTargetsValue)
{
    ParameterAutomator automator (target.get());
    EXPECT_FALSE (automator.isRunning());
    EXPECT_FLOAT_EQ (automator.getBaseValue(), 0.5f);
    EXPECT_FLOAT_EQ (automator.getDepth().getValue(), 50.0f);
    EXPECT_FLOAT_EQ (automator.getRate().getValue(), 1.0f);
    EXPECT_EQ (automator.getRate().getUnits(), "meas");
    EXPECT_TRUE (automator.getRate().isBeatMode());
    EXPECT_EQ (automator.getOscillator().getWaveType(), WaveGenerator::sine);
    EXPECT_EQ (automator.getOscillator().getMode(), WaveGenerator::naive);
}

TEST_F (AutomatorTest, SwingsToTheExpectedExtremesAtTheExpectedRate)
{
    // Uses the automator owned by the target instead of a separate one.
    auto& automator = *target->getAutomator();
    automator.getDepth().setValue (50.0f);   // the swing spans depth / 200 of the range each way
    automator.setRunning (true);

    // Rate 1 measure at 120 bpm in 4/4: one cycle every 2 s, 2 pi x 0.5 / 48000 per sample.
    EXPECT_NEAR (automator.getIncrement(), twoPi * 0.5f / 48000.0f, 1.0e-9f);

    constexpr int blockSize = 480;   // 10 ms
    // One cycle is 96000 samples, or 200 blocks of 480, so 800 blocks hold four cycles.
    const auto values = run (automator, 800, blockSize);   // 8 s, four cycles

    const auto [lowest, highest] = std::minmax_element (values.begin(), values.end());
    EXPECT_NEAR (*highest, 75.0f, 0.05f);   // base 0.5 + 50 % x 0.5
    EXPECT_NEAR (*lowest, 25.0f, 0.05f);

    // Upward crossings of the centre, one per cycle: 200 blocks apart.
    std::vector<int> crossings;
    // Pairing strictly below with at or above counts a crossing once, even if a sample lands
    // exactly on 50. The loop starts at 1 because it looks back one value.
    for (size_t i = 1; i < values.size(); ++i)
        if (values[i - 1] < 50.0f && values[i] >= 50.0f)
            crossings.push_back ((int) i);

    // The rise at the very start has no earlier sample to compare with, so three crossings are
    // enough for four cycles.
    ASSERT_GE (crossings.size(), 3u);
    for (size_t i = 1; i < crossings.size(); ++i)
        EXPECT_NEAR (crossings[i] - crossings[i - 1], 200, 1);
}

TEST_F (AutomatorTest, RateInTheUnquantisedModeStillCountsMeasures)
{
    ParameterAutomator automator (target.get());
    // Quantisation 0 leaves beat mode, but the number is still a length in measures: 2 measures
    // last 4 s at this tempo, or 0.25 cycles per second.
    automator.getRate().setBeatQuantisation (0);
    ASSERT_FALSE (automator.getRate().isBeatMode());
    automator.getRate().setValue (2.0f);

    EXPECT_NEAR (automator.getIncrement(), twoPi * 0.25f / 48000.0f, 1.0e-9f);   // 2 measures per cycle

    // Read as a length, 0.001 measures would be 2 ms, or 500 cycles per second. Below the limit, a
    // fixed slow rate applies instead.
    automator.getRate().setValue (0.001f);   // below 1/256 measure: 1/256 cycle per second
    EXPECT_NEAR (automator.getIncrement(), twoPi / 256.0f / 48000.0f, 1.0e-10f);
}

TEST_F (AutomatorTest, HostTempoChangeRecomputesTheRateOnce)
{
    ParameterAutomator automator (target.get());
    automator.setRunning (true);
    // Runs at the old tempo first, so the reference increment belongs to 120 bpm.
    run (automator, 2, 480);
    const float before = automator.getIncrement();

    // The host moves to 90 bpm; the shared transport (kept by the top-level processor) follows.
    hostPlayHead.bpm = 90.0;
    // Both tempo sources change before the next block: process is given the host play head, while
    // the increment also depends on the shared transport.
    shared->getPlayHead().setBpm (90.0);
    run (automator, 1, 480);

    EXPECT_DOUBLE_EQ (automator.getLastBpm(), 90.0);
    // 90 / 120 is 0.75. The oscillator must receive the new increment too, not just the automator.
    EXPECT_NEAR (automator.getIncrement(), before * 0.75f, 1.0e-9f);
    EXPECT_NEAR (automator.getOscillator().getIncrement(), before * 0.75f, 1.0e-9f);
}

TEST_F (AutomatorTest, SwingIsClampedToTheRange)
{
    ParameterAutomator automator (target.get());
    automator.getDepth().setValue (100.0f);
    automator.setBaseValue (0.9f);
    automator.setRunning (true);

    // 250 blocks last 2.5 s, more than the 2 s cycle, so both extremes are reached. Depth 100
    // swings by 0.5 each way.
    const auto values = run (automator, 250, 480);
    EXPECT_FLOAT_EQ (*std::max_element (values.begin(), values.end()), 100.0f);   // 1.4, clamped
    EXPECT_NEAR (*std::min_element (values.begin(), values.end()), 40.0f, 0.05f);    // 0.9 - 0.5
}

TEST_F (AutomatorTest, SkewedTargetMovesInItsControlDomain)
{
    auto skewed = std::make_unique<MidiParam> ("Time", juce::NormalisableRange<float> (0.0f, 1.0f));
    skewed->setRange (0.0f, 1000.0f);
    skewed->setSkew (0.3f);

    ParameterAutomator automator (skewed.get());
    // Depth 0 removes the swing, leaving only the mapping of the base to be checked.
    automator.getDepth().setValue (0.0f);
    automator.setBaseValue (0.5f);
    automator.process (64, nullptr);

    // The base is a control position, so the skew applies to it: 0.5 to the power 1 / 0.3 is about
    // 0.099, or 99.2 in plain units. A linear mapping would give 500. The process call needs
    // neither a play head nor setRunning here.
    EXPECT_NEAR (automator.getLastOutput(), std::pow (0.5f, 1.0f / 0.3f), 1.0e-6f);
    EXPECT_NEAR (skewed->getPlainValue(), 1000.0f * std::pow (0.5f, 1.0f / 0.3f), 0.01f);
}

TEST_F (AutomatorTest, PhaseAndSkewReachTheOscillator)
{
    ParameterAutomator automator (target.get());
    automator.getPhase().setValue (90.0f);
    automator.getSkew().setValue (-40.0f);
    // Phase is given in degrees and arrives in radians; skew is a percentage and arrives divided
    // by 100.
    EXPECT_NEAR (automator.getOscillator().getPhaseOffsetTarget(), juce::MathConstants<float>::halfPi, 1.0e-6f);
    EXPECT_FLOAT_EQ (automator.getOscillator().getWarp(), -0.4f);
}

TEST_F (AutomatorTest, StateRoundTripKeepsDepthAndRate)
{
    ParameterAutomator saved (target.get());
    saved.setBaseValue (0.3f);
    saved.getPhase().setValue (45.0f);
    saved.getSkew().setValue (20.0f);
    saved.getDepth().setValue (80.0f);
    saved.setRunning (true);

    juce::ValueTree tree ("Automator");
    saved.saveState (tree);
    EXPECT_DOUBLE_EQ ((double) tree["skew"], 20.0);   // percent, not the oscillator's warp
    EXPECT_TRUE ((bool) tree["enabled"]);

    // Loads from the tree in memory, with typed values, and from its XML form, where they are
    // text.
    for (auto& source : { tree, juce::ValueTree::fromXml (*tree.createXml()) })
    {
        ParameterAutomator loaded (target.get());
        // Depth and rate differ from the saved automator's, so the checks below show that loading
        // leaves both as they were.
        loaded.getDepth().setValue (10.0f);
        loaded.getRate().setValue (2.0f);
        loaded.loadState (source);

        EXPECT_TRUE (loaded.isRunning());
        EXPECT_FLOAT_EQ (loaded.getBaseValue(), 0.3f);
        EXPECT_FLOAT_EQ (loaded.getPhase().getValue(), 45.0f);
        EXPECT_FLOAT_EQ (loaded.getSkew().getValue(), 20.0f);
        EXPECT_FLOAT_EQ (loaded.getOscillator().getWarp(), 0.2f);
        EXPECT_FLOAT_EQ (loaded.getDepth().getValue(), 10.0f);
        EXPECT_FLOAT_EQ (loaded.getRate().getValue(), 2.0f);
    }
}

TEST_F (AutomatorTest, CorruptStateTakesDefaults)
{
    juce::ValueTree tree ("Automator");
    // Text that is no number gives the default of 0.5, not the 0 that JUCE's own conversion
    // yields. The huge phase is limited to 180 and an empty "enabled" counts as off.
    tree.setProperty ("baseValue", "lots", nullptr);
    tree.setProperty ("phase", 1.0e9, nullptr);
    tree.setProperty ("enabled", juce::var(), nullptr);

    ParameterAutomator automator (target.get());
    automator.loadState (tree);
    EXPECT_FALSE (automator.isRunning());
    EXPECT_FLOAT_EQ (automator.getBaseValue(), 0.5f);
    EXPECT_FLOAT_EQ (automator.getPhase().getValue(), 180.0f);

    // Processing after the bad load shows that no non-finite number reaches the target.
    automator.process (480, nullptr);
    EXPECT_TRUE (std::isfinite (target->getPlainValue()));
}
