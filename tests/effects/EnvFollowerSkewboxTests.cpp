// The envelope follower gates its envelope against "Threshold"; the Skewbox moves its filter, its
// mix and its filter's LFO with the followed level, switches between its two modes, and keeps its
// settings (the loaded threshold, the base values under modulation) in its state.

#include "ModulatedEffectRig.h"
#include "support/ProcessorWaits.h"

#include "effects/EffectParameters.h"
#include "effects/EnvFollowerProcessor.h"
#include "effects/SkewboxProcessor.h"

#include <gtest/gtest.h>

namespace
{
using namespace fervor::test;

constexpr double rate = 48000.0;

/** A stereo block of a constant level on both channels. */
Channels constantBlock (int n, float level) { return Channels (2, std::vector<float> ((size_t) n, level)); }

float envelopeOf (const EnvFollowerProcessor& follower) { return follower.envelopeLevel[0].load(); }

//==============================================================================
TEST (EnvFollower, TheEnvelopeOpensAboveTheThresholdAndIsReleasedBelowIt)
{
    struct Case { float level; float threshold; bool opens; };
    // A constant level is its own RMS: 0.1 is -20 dB, which opens at -40 and -21 but not at -19,
    // and 0.001 is -60 dB, which stays below -40.
    const Case cases[] = { { 0.1f, -40.0f, true }, { 0.1f, -19.0f, false }, { 0.001f, -40.0f, false }, { 0.1f, -21.0f, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("level " + std::to_string (c.level) + ", threshold " + std::to_string (c.threshold));
        EnvFollowerProcessor follower;
        follower.getParam (EnvFollowerProcessor::thresholdIndex)->setPlainValue (c.threshold);
        EffectRig rig (follower, rate);

        rig.run (constantBlock (rig.samples (0.1), c.level));
        EXPECT_NEAR (envelopeOf (follower), c.opens ? 1.0f : 0.0f, 1.0e-3f);

        // An envelope that never opened has nothing to release.
        if (! c.opens)
            continue;

        // Silence (-100 dB) releases it over "Release" (50 ms).
        rig.run (constantBlock (512, 0.0f));
        // 512 samples are about 10.7 ms, a fraction of the 50 ms release, so the envelope must be
        // caught on its way down.
        const auto released = envelopeOf (follower);
        EXPECT_GT (released, 0.0f);
        EXPECT_LT (released, 1.0f);

        // Another 60 ms brings the silence to about 71 ms, past the end of the release, where the
        // envelope has to be exactly zero and not merely small.
        rig.run (constantBlock (rig.samples (0.06), 0.0f));
        EXPECT_EQ (envelopeOf (follower), 0.0f);
    }
}

TEST (EnvFollower, ABlockExactlyAtTheThresholdLeavesTheEnvelopeAsItWas)
{
    EnvFollowerProcessor follower;
    EffectRig rig (follower, rate);

    juce::AudioBuffer<float> block (2, 512);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (block.getWritePointer (ch), 0.05f, 512);

    // The threshold is computed with the follower's own level function from an identical block,
    // because equality has to hold to the last bit; a typed-in -26.02 dB would land slightly to
    // one side.
    const auto level = EnvFollowerProcessor::blockLevelDb (block.getRMSLevel (0, 0, 512), block.getRMSLevel (1, 0, 512));
    follower.getParam (EnvFollowerProcessor::thresholdIndex)->setPlainValue (level);
    // If the parameter rounded or snapped the value, the block would no longer be at the threshold
    // and the checks below would test something else.
    ASSERT_EQ (follower.getParam (EnvFollowerProcessor::thresholdIndex)->getPlainValue(), level);

    rig.run ({ std::vector<float> (512, 0.05f), std::vector<float> (512, 0.05f) });
    EXPECT_EQ (envelopeOf (follower), 0.0f);   // idle stays idle

    // 0.5 is about -6 dB, well above the threshold, so the envelope is fully open before the
    // borderline block returns.
    rig.run (constantBlock (2048, 0.5f));
    ASSERT_NEAR (envelopeOf (follower), 1.0f, 1.0e-3f);
    rig.run ({ std::vector<float> (512, 0.05f), std::vector<float> (512, 0.05f) });
    EXPECT_NEAR (envelopeOf (follower), 1.0f, 1.0e-3f);   // held stays held
}

TEST (EnvFollower, TheSoundPassesUnchangedAndAMonoBlockCountsItsChannelTwice)
{
    EnvFollowerProcessor follower;
    EXPECT_FALSE (isSwitchOn (follower.enabledParam));
    follower.getParam (EnvFollowerProcessor::thresholdIndex)->setPlainValue (-21.0f);
    EffectRig rig (follower, rate);

    // RMS 0.1 on its one channel: -20 dB, above -21 dB (the silent right side of a stereo block
    // would have made it -26 dB).
    const auto noise = sineWave (440.0, rate, 4800, 0.1 * std::sqrt (2.0));
    // A single channel in the list makes the blocks mono. The peak of 0.1 * sqrt (2) gives the
    // sine an RMS of 0.1.
    const auto out = rig.run ({ noise });

    EXPECT_EQ (out[0], noise);
    EXPECT_NEAR (envelopeOf (follower), 1.0f, 1.0e-3f);
}

//==============================================================================
class Skewbox : public ::testing::Test
{
protected:
    // Common ground for the Skewbox cases: with the LFO's amount at zero, only the followed level
    // can move the cutoff away from 1000 Hz. It also replaces an existing processor, so it can be
    // called again for a new one.
    void SetUp() override
    {
        skewbox = std::make_unique<SkewboxProcessor>();
        skewbox->getParam (SkewboxProcessor::lfoAmpIndex)->setPlainValue (0.0f);   // no LFO sweep
        skewbox->getParam (SkewboxProcessor::baseIndex)->setPlainValue (1000.0f);
    }

    // The cutoff expected for a base and a modulation offset. The offset is added in the control's
    // 0 to 1 travel, clamped there and converted back, so the result is in the parameter's own
    // units: an offset of -1 gives the bottom of the range and +1 the top, whatever the base.
    float normalisedCutoffFor (float base, float offset) const
    {
        auto* freq = skewbox->getParam (SkewboxProcessor::baseIndex);
        return freq->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, freq->convertTo0to1 (base) + offset));
    }

    std::unique_ptr<SkewboxProcessor> skewbox;
};

TEST_F (Skewbox, TheFilterFollowsTheLevelByFreqMod)
{
    for (const float amount : { 50.0f, -100.0f, 0.0f, 100.0f })
    {
        SCOPED_TRACE (amount);
        // Starts each amount with a new processor. The rig is local to the loop body, so the
        // previous one is gone before its processor is replaced.
        SetUp();
        skewbox->getParam (SkewboxProcessor::freqModIndex)->setPlainValue (amount);
        EffectRig rig (*skewbox, rate);

        // Loud (above -40 dB): the level is full and the cutoff control rises by the amount.
        rig.runStereo (whiteNoise (rig.samples (0.1), 31));
        EXPECT_NEAR (skewbox->getEnvelopeValue(), 1.0f, 1.0e-3f);
        EXPECT_NEAR (skewbox->getCutoffOffset(), amount / 100.0f, 1.0e-3f);
        // The loud cutoff depends on a level that is only within 0.001 of full, hence a wider
        // tolerance than in silence, where the offset is exactly zero.
        EXPECT_NEAR (skewbox->autoFilter.getAppliedCutoff(), normalisedCutoffFor (1000.0f, amount / 100.0f), 5.0);

        // Silent: the level falls away over the release and the cutoff is back where it was set.
        rig.runStereo (std::vector<float> ((size_t) rig.samples (0.1), 0.0f));
        EXPECT_EQ (skewbox->getEnvelopeValue(), 0.0f);
        EXPECT_EQ (skewbox->getCutoffOffset(), 0.0f);
        EXPECT_NEAR (skewbox->autoFilter.getAppliedCutoff(), 1000.0, 0.5);
    }
}

TEST_F (Skewbox, TheLevelMovesTheMixAndTheResonanceAndLetsGoInSilence)
{
    skewbox->getParam (SkewboxProcessor::mixIndex)->setPlainValue (50.0f);
    skewbox->getParam (SkewboxProcessor::resModIndex)->setPlainValue (-40.0f);
    // Read before any audio runs, since a loud input moves the value that this parameter reports.
    const auto resBase = skewbox->getParam (SkewboxProcessor::resIndex)->getNormalisedValue();
    EffectRig rig (*skewbox, rate);

    rig.runStereo (whiteNoise (rig.samples (0.2), 32));
    EXPECT_NEAR (skewbox->mixParam.getNormalisedValue(), 1.0f, 1.0e-3f);   // 50 % + 50 % of a full level
    // -40 % at full level takes 0.4 off the normalised resonance. It is read from the nested
    // filter, where the modulation takes effect.
    EXPECT_NEAR (skewbox->autoFilter.getParam (AutoFilterProcessor::resIndex)->getNormalisedValue(), resBase - 0.4f, 1.0e-3f);

    rig.runStereo (std::vector<float> ((size_t) rig.samples (0.2), 0.0f));
    EXPECT_NEAR (skewbox->mixParam.getNormalisedValue(), 0.5f, 1.0e-3f);
    EXPECT_NEAR (skewbox->autoFilter.getParam (AutoFilterProcessor::resIndex)->getNormalisedValue(), resBase, 1.0e-3f);
}

TEST_F (Skewbox, WithEveryAmountAtZeroItSoundsAsItsFilterAlone)
{
    // Walks the enum from the first modulation amount to the last, so the amounts must stay
    // contiguous there; one placed outside these bounds would keep its default.
    for (int index = SkewboxProcessor::mixModIndex; index <= SkewboxProcessor::lfoAmpModIndex; ++index)
        skewbox->getParam (index)->setPlainValue (0.0f);

    AutoFilterProcessor filter;
    // Repeats the fixture's two settings on the bare filter. The remaining ones are left alone, so
    // the match also depends on both effects starting from equivalent defaults.
    filter.getParam (AutoFilterProcessor::lfoAmpIndex)->setPlainValue (0.0f);
    filter.getParam (AutoFilterProcessor::freqIndex)->setPlainValue (1000.0f);

    EffectRig skewboxRig (*skewbox, rate), filterRig (filter, rate);
    const auto in = whiteNoise ((int) (rate * 0.3), 33);
    const auto a = skewboxRig.runStereo (in);
    const auto b = filterRig.runStereo (in);

    double worst = 0.0;
    for (size_t i = 0; i < in.size(); ++i)
        worst = std::max (worst, (double) std::abs (a[0][i] - b[0][i]));

    EXPECT_LT (worst, 1.0e-6);
    // Two silent outputs would match perfectly, so the filter must also be shown to pass sound.
    EXPECT_GT (rmsOf (a[0], 0, (int) in.size()), 0.01);
}

TEST_F (Skewbox, ModeSwitchesBetweenTrackingAndTriggering)
{
    EXPECT_FALSE (isSwitchOn (skewbox->enabledParam));
    auto* mode = skewbox->getParam (SkewboxProcessor::modeIndex);
    EXPECT_EQ (mode->getName (64), "Track Mode");
    EXPECT_FALSE (skewbox->getParam (SkewboxProcessor::decayIndex)->isEnabled());
    EXPECT_FALSE (skewbox->follower.followerEnvelope.isDecayEnabled());

    EffectRig rig (*skewbox, rate);
    mode->setValue (1.0f);   // a host's change, no message loop yet
    // One silent block is enough for the audio side to take up the mode, and the envelope is
    // checked before the message loop has been pumped.
    rig.runStereo (std::vector<float> (512, 0.0f));
    EXPECT_TRUE (skewbox->follower.followerEnvelope.isDecayEnabled());

    // The displayed name follows on the message thread, so the loop has to run before the name and
    // the enabled controls can be checked.
    ASSERT_TRUE (pumpUntil ([&] { return mode->getName (64) == "Trigger Mode"; }));
    EXPECT_TRUE (skewbox->getParam (SkewboxProcessor::decayIndex)->isEnabled());
    EXPECT_TRUE (skewbox->getParam (SkewboxProcessor::sustainIndex)->isEnabled());
}

TEST_F (Skewbox, ItsStateKeepsTheThresholdTheModeAndTheBaseValuesUnderModulation)
{
    skewbox->getParam (SkewboxProcessor::thresholdIndex)->setPlainValue (-20.0f);
    skewbox->getParam (SkewboxProcessor::modeIndex)->setPlainValue (1.0f);
    // Full modulation amounts push the live values far from their bases, so saving a live value by
    // mistake could not go unnoticed.
    skewbox->getParam (SkewboxProcessor::resModIndex)->setPlainValue (100.0f);
    skewbox->getParam (SkewboxProcessor::lfoFreqModIndex)->setPlainValue (100.0f);
    skewbox->autoFilter.setFilterType (AutoFilterProcessor::highPass);
    // The bases are noted before the rig renders, while nothing modulates them yet.
    const auto res = skewbox->getParam (SkewboxProcessor::resIndex)->getPlainValue();
    const auto lfoFreq = skewbox->getParam (SkewboxProcessor::lfoFreqIndex)->getPlainValue();

    // Saved while a loud input holds the modulation up.
    EffectRig rig (*skewbox, rate);
    rig.runStereo (whiteNoise (rig.samples (0.2), 34));
    // Proves that modulation is holding the resonance above its base at the moment of saving;
    // without that, the restored value would match even if the live one had been stored.
    ASSERT_GT (skewbox->getParam (SkewboxProcessor::resIndex)->getPlainValue(), res + 0.1f);

    juce::MemoryBlock chunk;
    skewbox->getStateInformation (chunk);

    SkewboxProcessor restored;
    restored.setStateInformation (chunk.getData(), (int) chunk.getSize());
    ASSERT_TRUE (waitUntilIdle (restored));
    // The nested processors are waited for separately, as the checks below read the filter and its
    // LFO directly.
    ASSERT_TRUE (waitUntilIdle (restored.autoFilter) && waitUntilIdle (restored.follower) && waitUntilIdle (restored.autoFilter.lfo));

    EXPECT_FLOAT_EQ (restored.getParam (SkewboxProcessor::thresholdIndex)->getPlainValue(), -20.0f);
    EXPECT_EQ (restored.getParam (SkewboxProcessor::modeIndex)->getName (64), "Trigger Mode");
    // The base has to come back, not the raised value that was showing when the state was saved.
    EXPECT_NEAR (restored.getParam (SkewboxProcessor::resIndex)->getPlainValue(), res, 1.0e-4f);
    EXPECT_NEAR (restored.autoFilter.lfo.getParam (WaveGenProcessor::freqParam)->getPlainValue(), lfoFreq, 1.0e-4f);
    EXPECT_EQ (restored.autoFilter.getFilterType(), AutoFilterProcessor::highPass);

    // A threshold outside the range (in the Skewbox's entry and the follower's) comes back
    // clamped to it.
    auto tree = juce::ValueTree::readFromData (chunk.getData(), chunk.getSize());
    // A child tree shares its data with its parent, so these edits change the tree that is written
    // out below. Both copies of the threshold are altered, so neither can supply a valid value in
    // place of the other.
    tree.getChildWithName ("Threshold").setProperty ("value", 3.0, nullptr);
    tree.getChildWithName (restored.follower.getStateType()).getChildWithName ("Threshold").setProperty ("value", 3.0, nullptr);
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    // Loaded over an instance that already holds -20, so reading -6, the top of the range, shows
    // that the new value was taken and clamped rather than ignored.
    restored.setStateInformation (out.getData(), (int) out.getDataSize());
    ASSERT_TRUE (waitUntilIdle (restored));
    EXPECT_FLOAT_EQ (restored.getParam (SkewboxProcessor::thresholdIndex)->getPlainValue(), -6.0f);
}
} // namespace
