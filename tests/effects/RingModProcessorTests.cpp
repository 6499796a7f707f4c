// The ring modulator: the input times an audio-rate carrier (sidebands at f +/- fc, nothing left
// at f), the optional flanger, chorus and filter stages, and the scope feed.

#include <gtest/gtest.h>

#include "ModulatedEffectRig.h"
#include "effects/RingModProcessor.h"
#include "support/ProcessorWaits.h"
#include "support/dsp/SpectrumTools.h"

#include <numeric>

using namespace fervor::test;

namespace
{
// Shared by all the rigs here, so sample counts read as time: 480 samples are 10 ms.
constexpr double rate = 48000.0;

/** The carrier's frequency at a MIDI note. */
double noteHz (float note) { return 440.0 * std::pow (2.0, (note - 69.0) / 12.0); }

// Both channels carry identical samples, so a difference between the output channels can only come
// from the processor.
Channels constant (float value, int numSamples)
{
    return Channels (2, std::vector<float> ((size_t) numSamples, value));
}

// Needs from to be no larger than the size of s, as nothing checks it.
std::vector<float> tail (const std::vector<float>& s, int from)
{
    return std::vector<float> (s.begin() + from, s.end());
}
} // namespace

// Multiplying two sines leaves equal parts at the difference and the sum of their frequencies.
// Note 60 is about 261.6 Hz, so a 1000 Hz input should come out at about 738.4 and 1261.6 Hz.
TEST (RingMod, ASineComesOutAsTwoSidebandsAndNothingAtItsOwnFrequency)
{
    const struct
    {
        double input;
        float note;
    } cases[] = { { 1000.0, 60.0f }, { 3000.0, 72.0f }, { 440.0, 45.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.input);
        RingModProcessor ringMod;
        ringMod.getParam (RingModProcessor::freqIndex)->setPlainValue (c.note);
        EffectRig rig (ringMod, rate, 512);

        const auto carrierHz = noteHz (c.note);
        const auto out = rig.runStereo (sineWave (c.input, rate, 40000, 0.5));

        // Dropping the first 4096 of 40000 samples leaves 35904, still more than the 2^15 = 32768
        // points of an order 15 transform.
        constexpr int order = 15;
        const auto power = synth_test::powerSpectrum (tail (out[0], 4096), order);
        const auto total = std::accumulate (power.begin(), power.end(), 0.0);
        // Dividing by the total makes this a fraction of the whole power, so the input's amplitude
        // of 0.5 does not affect the limits below.
        const auto share = [&] (double hz) { return synth_test::energyAround (power, hz, rate, order) / total; };

        // Ideally each sideband holds half the power. The limit of 0.4 leaves room for leakage yet
        // still fails if one sideband dominates.
        EXPECT_GT (share (c.input - carrierHz), 0.4);
        EXPECT_GT (share (c.input + carrierHz), 0.4);
        EXPECT_LT (share (c.input), 1.0e-5);
        EXPECT_LT (share (carrierHz), 1.0e-5);
    }
}

TEST (RingMod, WithTheStagesOffTheOutputIsInputTimesCarrier)
{
    // An input of 1 shows the carrier itself; a fresh instance plays the same carrier.
    RingModProcessor reference, ringMod;
    // Both rigs use the same rate and block size, and both instances start fresh, so their
    // carriers line up sample for sample.
    EffectRig referenceRig (reference, rate, 480), rig (ringMod, rate, 480);

    const auto length = 4800;
    const auto carrier = referenceRig.run (constant (1.0f, length));
    const auto input = whiteNoise (length, 3, 0.5f);
    const auto out = rig.run ({ input, input });

    // A silent carrier would let the exact comparison below pass with zeros on both sides, so a
    // real level is required first.
    EXPECT_GT (rmsOf (carrier[0], 480, length - 480), 0.3);

    // Exact equality works because an input of 1 returns the carrier unrounded, leaving the same
    // single float multiplication on both sides.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            ASSERT_EQ (out[(size_t) ch][(size_t) i], input[(size_t) i] * carrier[(size_t) ch][(size_t) i]) << i;

    // The carrier runs in opposite polarity on the two channels.
    for (int i = 0; i < length; ++i)
        ASSERT_EQ (carrier[1][(size_t) i], -carrier[0][(size_t) i]) << i;
}

// The reference stays stereo. Its channels have opposite signs, so matching channel 0 also proves
// that the mono path uses the left polarity and not a sum, which would cancel.
TEST (RingMod, AMonoBufferIsModulatedOnItsOneChannel)
{
    RingModProcessor reference, ringMod;
    EffectRig referenceRig (reference, rate, 256), rig (ringMod, rate, 256);

    const auto carrier = referenceRig.run (constant (1.0f, 2048));
    const auto input = whiteNoise (2048, 4, 0.5f);
    const auto out = rig.run ({ input });

    ASSERT_EQ (out.size(), 1u);

    for (int i = 0; i < 2048; ++i)
        ASSERT_EQ (out[0][(size_t) i], input[(size_t) i] * carrier[0][(size_t) i]);
}

TEST (RingMod, EachStageIsSwitchedByItsEnableAndMixedByItsMix)
{
    const struct
    {
        const char* name;
        int enable, mix;
    } stages[] = {
        { "flanger", RingModProcessor::flangerEnableIndex, RingModProcessor::flangerMixIndex },
        { "chorus", RingModProcessor::chorusEnableIndex, RingModProcessor::chorusMixIndex },
        { "filter", RingModProcessor::filterEnableIndex, RingModProcessor::filterMixIndex },
    };

    const auto input = whiteNoise (9600, 5, 0.5f);

    // Builds a new processor for each render, so the carrier starts from the same point and the
    // results can be compared sample by sample. The mix is set normalised, so 0 and 1 are the ends
    // of its range in whatever units it uses.
    const auto render = [&] (int enable, int mix, float enableValue, float mixValue)
    {
        RingModProcessor ringMod;
        ringMod.getParam (enable)->setPlainValue (enableValue);
        ringMod.getParam (mix)->setNormalisedValue (mixValue, false, 0.0);
        EffectRig rig (ringMod, rate, 480);
        return rig.run ({ input, input });
    };

    for (const auto& stage : stages)
    {
        SCOPED_TRACE (stage.name);
        // The mix is fully up here while the stage is disabled, which makes this the plain
        // modulated signal the other two renders are measured against.
        const auto off = render (stage.enable, stage.mix, 0.0f, 1.0f);
        const auto dry = render (stage.enable, stage.mix, 1.0f, 0.0f);
        const auto wet = render (stage.enable, stage.mix, 1.0f, 1.0f);

        // On at mix 0 the stage's own output stage gives back its input, at the gain of its
        // audio node (centre pan, after the node's 10 ms start ramp); at mix 1 it changes it.
        const auto nodeGain = juce::Decibels::decibelsToGain (-3.0f);
        double difference = 0.0;

        // Starting at 960 samples, or 20 ms, leaves the 10 ms ramp well behind. From there -3 dB
        // is a steady factor of about 0.708, so an off sample of 0.2 should read about 0.1416.
        for (size_t i = 960; i < input.size(); ++i)
        {
            ASSERT_NEAR (dry[0][i], off[0][i] * nodeGain, 1.0e-6f) << i;
            difference += std::abs (wet[0][i] - off[0][i] * nodeGain);
        }

        // Summed as absolute values so that positive and negative differences cannot cancel.
        EXPECT_GT (difference / (double) input.size(), 1.0e-3);
    }
}

TEST (RingMod, TheScopeGetsEverySixteenthSampleOfOutputPlusCarrier)
{
    // With blocks of 7 the decimation count has to carry across calls: sample 16 is the third
    // sample of the third block. Blocks of 16 match the step exactly and 480 holds 30 steps.
    for (const int blockSize : { 7, 16, 480 })
    {
        SCOPED_TRACE (blockSize);
        RingModProcessor ringMod;
        EffectRig rig (ringMod, rate, 480);

        // For an input of 1 the output is the carrier: the scope sees twice the output.
        const auto length = 1600;
        const auto out = rig.run (constant (1.0f, length), blockSize);

        // Sized to the FIFO's capacity, so popping everything that is ready cannot overrun it. The
        // run should leave 1600 / 16 = 100 values.
        std::vector<float> seen (RingModProcessor::scopeFifoSize);
        const auto n = ringMod.scopeFifo.pop (seen.data(), ringMod.scopeFifo.getNumReady());
        ASSERT_EQ (n, length / RingModProcessor::scopeDecimation);

        for (int k = 0; k < n; ++k)
            ASSERT_FLOAT_EQ (seen[(size_t) k], 2.0f * out[0][(size_t) (16 * k)]) << k;
    }
}

TEST (RingMod, StageSettingsAndCarrierComeBackFromAState)
{
    RingModProcessor original;
    original.getParam (RingModProcessor::flangerFreqIndex)->setPlainValue (0.25f);
    original.getParam (RingModProcessor::chorusDepthIndex)->setNormalisedValue (0.3f, false, 0.0);
    original.getParam (RingModProcessor::filterEnableIndex)->setPlainValue (1.0f);
    original.carrier.generator.setWaveType (WaveGenerator::square);

    juce::MemoryBlock chunk;
    original.getStateInformation (chunk);

    // A range an editor narrowed opens again on load.
    RingModProcessor restored;
    auto* chorusFreq = restored.getParam (RingModProcessor::chorusFreqIndex);
    const auto value = chorusFreq->getPlainValue();
    chorusFreq->getValueObject()->setCurrentRange (value * 0.8f, value * 1.2f);
    // Proves the range really was narrowed; otherwise the range checks at the end would pass
    // without the load doing anything.
    ASSERT_GT (chorusFreq->getCurrentRangeStart(), chorusFreq->getFullRangeStart());

    restored.setStateInformation (chunk.getData(), (int) chunk.getSize());
    // The state may still be being applied after the call returns, so the outer processor and then
    // each nested one must be idle before their values are read.
    ASSERT_TRUE (waitUntilIdle (restored));

    for (auto* inner : std::initializer_list<InternalPlugin*> { &restored.carrier, &restored.flanger, &restored.chorus,
                                                               &restored.filterStage })
        ASSERT_TRUE (waitUntilIdle (*inner));

    EXPECT_NEAR (restored.getParam (RingModProcessor::flangerFreqIndex)->getPlainValue(), 0.25f, 1.0e-4f);
    // Set through the ring modulator's own parameter but read from the nested chorus, so this also
    // checks that the value reaches the stage itself.
    EXPECT_NEAR (restored.chorus.getParam (ChorusProcessor::depthIndex)->getNormalisedValue(), 0.3f, 1.0e-4f);
    EXPECT_EQ (restored.filterStage.enabledParam.getPlainValue(), 1.0f);
    EXPECT_EQ (restored.carrier.generator.getWaveType(), WaveGenerator::square);

    EXPECT_EQ (chorusFreq->getCurrentRangeStart(), chorusFreq->getFullRangeStart());
    EXPECT_EQ (chorusFreq->getCurrentRangeEnd(), chorusFreq->getFullRangeEnd());
}

TEST (RingMod, TheToneDepthComesBackUnderEitherKeyAndItsStateSurvivesAPresetFile)
{
    RingModProcessor original;
    original.getParam (RingModProcessor::toneDepthIndex)->setPlainValue (100.0f);
    // Read back instead of assuming 100, so the later exact comparisons use the value the
    // parameter actually holds.
    const auto saved = original.getParam (RingModProcessor::toneDepthIndex)->getPlainValue();
    // If the saved value equalled the default, a load that restored nothing would still pass.
    ASSERT_NE (saved, RingModProcessor().getParam (RingModProcessor::toneDepthIndex)->getPlainValue());

    juce::MemoryBlock chunk;
    original.getStateInformation (chunk);
    const auto state = juce::ValueTree::readFromData (chunk.getData(), chunk.getSize());
    const auto ownKey = original.getParam (RingModProcessor::toneDepthIndex)->getIdentifier();
    ASSERT_TRUE (state.getChildWithName (ownKey).hasProperty ("value"));

    // The same state with the tone depth under the spaced key only (the carrier's nested state
    // holding the default), and the state as a preset file holds it (XML).
    auto spaced = state.createCopy();
    // A ValueTree is a handle to shared data, so these edits go to the deep copy and leave the
    // original state intact for the XML case.
    auto child = spaced.getChildWithName (ownKey);
    juce::ValueTree renamed (RingModProcessor::spacedToneDepthKey);
    renamed.copyPropertiesAndChildrenFrom (child, nullptr);
    spaced.removeChild (child, nullptr);
    spaced.appendChild (renamed, nullptr);

    auto nestedCarrier = spaced.getChildWithName (original.carrier.getStateType());
    ASSERT_TRUE (nestedCarrier.isValid());
    // Differs from the saved depth, so a restore that lets the nested carrier state win shows up
    // as 64.
    nestedCarrier.getChildWithName (ownKey).setProperty ("value", 64.0, nullptr);

    const auto xml = state.createXml();
    ASSERT_NE (xml, nullptr);
    // Going through text and back checks that the names and values in the state survive as valid
    // XML.
    const auto fromFile = juce::parseXML (xml->toString());
    ASSERT_NE (fromFile, nullptr) << "the saved state reads back as a preset file";

    struct Case { const char* what; juce::MemoryBlock data; };
    // The two empty blocks are filled next, each stream in its own scope, because a
    // MemoryOutputStream trims its block to the bytes written when it is destroyed.
    Case cases[] = { { "own key", chunk }, { "spaced key", {} }, { "preset file", {} } };
    { juce::MemoryOutputStream out (cases[1].data, false); spaced.writeToStream (out); }
    { juce::MemoryOutputStream out (cases[2].data, false); juce::ValueTree::fromXml (*fromFile).writeToStream (out); }

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        RingModProcessor restored;
        restored.setStateInformation (c.data.getData(), (int) c.data.getSize());
        // Checked before any waiting, so the depth must be restored synchronously. The repeat
        // after the waits catches a nested state, applied later, overwriting it.
        EXPECT_EQ (restored.getParam (RingModProcessor::toneDepthIndex)->getPlainValue(), saved) << "before the call returns";
        ASSERT_TRUE (waitUntilIdle (restored));
        ASSERT_TRUE (waitUntilIdle (restored.carrier));
        EXPECT_EQ (restored.getParam (RingModProcessor::toneDepthIndex)->getPlainValue(), saved) << "once the state is applied";
        EXPECT_EQ (restored.carrier.getParam (WaveGenProcessor::toneDepthParam)->getPlainValue(), saved);
    }
}
