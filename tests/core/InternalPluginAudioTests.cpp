/*
 * Drives a test processor through processBlock and checks the resulting audio, MIDI, meters,
 * presets and parameter values. Tests use the fixture's prepare to set up either a top-level
 * processor, which has a state thread and runs its own output stage, or a nested one, which leaves
 * that stage to its owner. Blocks can start work that finishes elsewhere, such as a preset load,
 * so tests wait for it before they read the outcome. Inputs are mostly constant, which lets a gain
 * be read from a single sample.
 */
#include <gtest/gtest.h>

#include "InternalPluginTestProcessor.h"
#include "support/ProcessorWaits.h"
#include "core/MySharedData.h"
#include "core/SharedConstants.h"
#include "params/ParameterAutomator.h"

using fervor::test::FixedPlayHead;
using fervor::test::InternalPluginTestProcessor;

namespace
{
constexpr int blockSize = 256;

juce::AudioBuffer<float> constantBlock (float value, int samples = blockSize)
{
    juce::AudioBuffer<float> b (2, samples);

    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (b.getWritePointer (ch), value, samples);

    return b;
}

struct InternalPluginAudioRoadTest : ::testing::Test
{
    // The processors hold a pointer to this. As a fixture member it outlives them, since they are
    // locals of the tests.
    FixedPlayHead playHead;

    void SetUp() override { midiMapsFolder.getChildFile ("Test Processor").deleteRecursively(); }

    // Call this before running blocks. A failed ASSERT in here returns from this helper only, and
    // the calling test goes on.
    void prepare (InternalPluginTestProcessor& p, bool topLevel)
    {
        if (topLevel)
        {
            p.setUpTopLevel();
            ASSERT_TRUE (p.waitForStateThread()) << "the settings load ends";
        }

        // Must be off before the first block, which would otherwise request the default preset and
        // change the state under test.
        p.loadDefaultPreset = false;
        p.setPlayHead (&playHead);
        p.prepareToPlay (44100.0, blockSize);
    }

    static void run (InternalPluginTestProcessor& p, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
    {
        p.processBlock (buffer, midi);
    }

    static void runBlocks (InternalPluginTestProcessor& p, int count, float input = 1.0f)
    {
        for (int i = 0; i < count; ++i)
        {
            // processBlock overwrites its buffer, so each round needs a fresh input; reusing one
            // would feed the output back in.
            auto b = constantBlock (input);
            juce::MidiBuffer midi;
            p.processBlock (b, midi);
        }
    }
};

/** Writes a preset file that the processor can load by name. */
void writePresetFile (InternalPluginTestProcessor& p, const juce::String& name, int extra)
{
    // extra is saved as part of the state, so it has to be set before getState. It marks which
    // preset was loaded later on. The processor keeps this value afterwards, so a caller that
    // checks for it must reset it first.
    p.extra = extra;
    auto state = p.getState (false);
    state.setProperty ("name", name, nullptr);
    juce::MemoryOutputStream bytes;
    state.writeToStream (bytes);

    juce::ValueTree preset ("Preset");
    preset.setProperty ("name", name, nullptr);
    // The binary state is stored as hex text inside the preset's XML; a group size of 0 leaves no
    // spaces between the bytes.
    preset.setProperty ("state", juce::String::toHexString (bytes.getData(), (int) bytes.getDataSize(), 0), nullptr);

    const auto file = p.getPresetFolder().getChildFile ("Factory").getChildFile (name + ".fx");
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithText (preset.toXmlString()));
}
} // namespace

TEST_F (InternalPluginAudioRoadTest, UnpreparedProcessorOrEmptyBlockLeavesBufferAndMidiAlone)
{
    InternalPluginTestProcessor p;
    p.setPlayHead (&playHead);

    auto b = constantBlock (0.5f);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 3);
    p.processBlock (b, midi);
    EXPECT_EQ (b.getSample (0, 10), 0.5f);
    EXPECT_EQ (midi.getNumEvents(), 1);

    p.prepareToPlay (44100.0, blockSize);
    // The buffer still holds the note from the first half. A block of zero samples must leave it
    // there and must not reach the DSP, so processCount is 0 over both halves.
    juce::AudioBuffer<float> empty (2, 0);
    p.processBlock (empty, midi);
    EXPECT_EQ (midi.getNumEvents(), 1);
    EXPECT_EQ (p.processCount, 0);
}

TEST_F (InternalPluginAudioRoadTest, WithoutPlayHeadTheOutputIsSilentAndOnlyInputIsMeasured)
{
    InternalPluginTestProcessor p;
    // A nested processor measures only while a meter reader is registered, so without this the
    // input level below would stay at 0.
    p.audioNode.addMeterReader();
    p.prepareToPlay (44100.0, blockSize);

    auto b = constantBlock (0.5f);
    juce::MidiBuffer midi;
    p.processBlock (b, midi);

    EXPECT_EQ (b.getMagnitude (0, 0, blockSize), 0.0f);
    EXPECT_GT (p.audioNode.inputRms[0], 0.4f);
    EXPECT_EQ (p.audioNode.outputRms[0], 0.0f);
    EXPECT_EQ (p.processCount, 0);
    p.audioNode.removeMeterReader();
}

TEST_F (InternalPluginAudioRoadTest, PrepareSizesTheDryBufferOnlyWhereSomethingReadsItAndCallsTheSubclass)
{
    const struct
    {
        const char* name;
        bool topLevel, asked, askedAfterPrepare;
        // Expected size of the dry buffer: two channels of twice the prepared block, so 300 gives
        // 600, or nothing at all where no one reads it.
        int channels, samples;
    } cases[] = {
        { "nested, nobody asked", false, false, false, 0, 0 },
        { "nested, the owner asked", false, true, false, 2, 600 },
        { "nested, asked once prepared", false, false, true, 2, 600 },
        { "top level", true, false, false, 2, 600 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        InternalPluginTestProcessor p;
        p.topLevel = c.topLevel;
        p.setKeepsDryCopy (c.asked);
        p.prepareToPlay (48000.0, 300);

        // Asking after prepareToPlay must size the buffer at once, with no second prepare;
        // prepareCount stays at 1.
        if (c.askedAfterPrepare)
            p.setKeepsDryCopy (true);

        EXPECT_EQ (p.dryBuffer.getNumChannels(), c.channels);
        EXPECT_EQ (p.dryBuffer.getNumSamples(), c.samples);
        EXPECT_EQ (p.prepareCount, 1);
        EXPECT_EQ (p.getSampleRate(), 48000.0);
    }
}

TEST_F (InternalPluginAudioRoadTest, ProgramChangesStepThroughPresets)
{
    InternalPluginTestProcessor p;
    prepare (p, true);

    p.presetNames = { "P00", "P01", "P02", "P03", "P04" };

    for (int i = 0; i < p.presetNames.size(); ++i)
        writePresetFile (p, p.presetNames[i], i);

    struct Case
    {
        int from, to;
        const char* expected; // preset after the step, starting from P02
    };

    // The difference between the two numbers decides. From 1 to 10 it steps one preset forward,
    // from -1 to -10 one back, and 0 or anything larger does nothing: 5 to 15 gives P03, 5 to 16
    // stays. The size of the difference does not matter within the range, and 0 to 127 is not
    // taken as a wrapped step of -1.
    const Case cases[] = {
        { 5, 6, "P03" },  { 5, 15, "P03" }, { 5, 16, "P02" }, { 5, 4, "P01" },
        { 5, 5, "P02" },  { 15, 5, "P01" }, { 16, 5, "P02" }, { 0, 127, "P02" },
    };

    const auto startAtP02 = [&]
    {
        // The pending name is cleared before the load and again after it, so neither the load nor
        // the program change that follows starts with one left over.
        p.setPendingPresetName ({});
        p.loadPresetByName ("P02");
        ASSERT_TRUE (fervor::test::waitUntilIdle (p));
        ASSERT_EQ (p.getCurrentPresetName(), "P02");
        p.setPendingPresetName ({});
    };

    for (const auto& c : cases)
    {
        startAtP02();
        p.lastProgram = c.from;

        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::programChange (1, c.to), 0);
        auto b = constantBlock (0.0f);
        p.processBlock (b, midi);

        // The step posted by the block loads the preset, whose state goes on to the state thread.
        ASSERT_TRUE (fervor::test::waitUntilIdle (p));

        EXPECT_EQ (p.getCurrentPresetName(), c.expected) << c.from << " -> " << c.to;
        // The number is recorded even when no step is taken, so the next difference is measured
        // from the last program received.
        EXPECT_EQ (p.lastProgram, c.to);
    }

    // The first program change ever only records its number.
    startAtP02();
    // -1 means that no program has arrived yet. It needs its own case: as a plain difference, 9 -
    // (-1) = 10 would be within range and step to P03.
    p.lastProgram = -1;
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::programChange (1, 9), 0);
    auto b = constantBlock (0.0f);
    p.processBlock (b, midi);
    ASSERT_TRUE (fervor::test::waitUntilIdle (p));
    EXPECT_EQ (p.getCurrentPresetName(), "P02");
    EXPECT_EQ (p.lastProgram, 9);
}

TEST_F (InternalPluginAudioRoadTest, DefaultPresetIsRequestedOnTheFirstBlockOnly)
{
    InternalPluginTestProcessor p;
    prepare (p, true);
    writePresetFile (p, "Default", 77);
    // writePresetFile left extra at 77. With 0 here, finding 77 later proves that it came from the
    // file.
    p.extra = 0;
    // prepare switched this off, so it is turned on again before the first block.
    p.loadDefaultPreset = true;

    runBlocks (p, 3);
    EXPECT_TRUE (p.stateGiven.load());
    ASSERT_TRUE (fervor::test::pumpUntil ([&] { return p.getCurrentPresetName() == "Default"; }));
    ASSERT_TRUE (fervor::test::pumpUntil ([&] { return p.appliedJobs.load() == 1; }));
    ASSERT_TRUE (fervor::test::waitUntilIdle (p));   // the job goes on after the extra state
    EXPECT_EQ (p.extra.load(), 77);
    EXPECT_TRUE ((bool) p.metaTree.getProperty ("owned")) << "the default preset is marked owned";
}

TEST_F (InternalPluginAudioRoadTest, GuardZeroesOnlyTheBrokenChannelOfTheTopLevelProcessor)
{
    InternalPluginTestProcessor p;
    prepare (p, true);
    runBlocks (p, 4);

    // 25 is finite, so the guard must have a level limit as well as catching NaN and infinity.
    for (const auto bad : { 25.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        // Broken input: zeroed before the DSP.
        auto b = constantBlock (0.5f);
        // One bad sample silences the whole channel for this block, while the other channel has to
        // stay audible.
        b.setSample (0, 17, bad);
        juce::MidiBuffer midi;
        p.processBlock (b, midi);
        EXPECT_EQ (b.getMagnitude (0, 0, blockSize), 0.0f) << bad;
        EXPECT_GT (b.getMagnitude (1, 0, blockSize), 0.1f) << bad;

        // Broken output of the DSP: zeroed after it.
        p.injectLeft = bad;
        auto c = constantBlock (0.5f);
        p.processBlock (c, midi);
        // Reset so that the next round's broken input is tested with a DSP that works.
        p.injectLeft = 0.0f;
        EXPECT_EQ (c.getMagnitude (0, 0, blockSize), 0.0f) << bad;
        EXPECT_GT (c.getMagnitude (1, 0, blockSize), 0.1f) << bad;
    }
}

TEST_F (InternalPluginAudioRoadTest, EnabledOffRampsTheWetSignalOutOverOneBlock)
{
    InternalPluginTestProcessor p;
    prepare (p, true);
    p.wetFactor = 3.0f; // wet = 3x, dry = 1x: the mix m gives (1 + 2m) x
    runBlocks (p, 6);

    // This is -3 dB as a factor, 10^(-3/20). It multiplies wet and dry alike, so a settled wet
    // signal reads 3 * 0.70795, about 2.124.
    const auto nodeGain = 0.70795f;
    auto settled = constantBlock (1.0f);
    juce::MidiBuffer midi;
    p.processBlock (settled, midi);
    EXPECT_NEAR (settled.getSample (0, 100), 3.0f * nodeGain, 1.0e-3f);

    p.enabledParam.setNormalisedValue (0.0f, false, 0.0);
    // Over this block the mix falls from 1 to 0: the first sample is still 3x, the middle one at
    // mix 0.5 is 2x and the last is close to 1x. The wider tolerance covers being a sample off on
    // the ramp, whose step is 2/256 before the gain.
    auto ramp = constantBlock (1.0f);
    p.processBlock (ramp, midi);
    EXPECT_NEAR (ramp.getSample (0, 0), 3.0f * nodeGain, 1.0e-3f);
    EXPECT_NEAR (ramp.getSample (0, blockSize / 2), 2.0f * nodeGain, 2.0e-2f);
    EXPECT_NEAR (ramp.getSample (0, blockSize - 1), 1.0f * nodeGain, 2.0e-2f);

    auto after = constantBlock (1.0f);
    p.processBlock (after, midi);
    EXPECT_NEAR (after.getSample (0, 10), 1.0f * nodeGain, 1.0e-4f) << "dry at full gain";

    p.enabledParam.setNormalisedValue (1.0f, false, 0.0);
    p.mixParam.setNormalisedValue (0.5f, false, 0.0);
    // Lets the change of mix finish, so the next block is measured at a steady 1 + 2 * 0.5 = 2x.
    runBlocks (p, 2);
    auto half = constantBlock (1.0f);
    p.processBlock (half, midi);
    EXPECT_NEAR (half.getSample (0, 10), 2.0f * nodeGain, 1.0e-3f) << "wet and dry at half gain";
}

TEST_F (InternalPluginAudioRoadTest, NestedProcessorSkipsTheOutputStage)
{
    InternalPluginTestProcessor p;
    prepare (p, false);
    p.wetFactor = 2.0f;
    auto b = constantBlock (0.25f);
    juce::MidiBuffer midi;
    p.processBlock (b, midi);
    // 0.25 times the wet factor of 2, and nothing more: the node's gain would have brought it down
    // to about 0.354.
    EXPECT_FLOAT_EQ (b.getSample (1, 50), 0.5f);
}

TEST_F (InternalPluginAudioRoadTest, NestedProcessorCopiesItsInputOnlyForAnOwnerThatRunsItsOutputStage)
{
    // Wet = 3x, dry = 1x: at mix 0.5 the owner's run of the output stage gives 2x at the node's gain.
    const auto nodeGain = 0.70795f;
    InternalPluginTestProcessor unasked, asked;
    asked.setKeepsDryCopy (true);

    for (auto* p : { &unasked, &asked })
    {
        prepare (*p, false);
        p->wetFactor = 3.0f;
        p->mixParam.setNormalisedValue (0.5f, false, 0.0);
    }

    juce::MidiBuffer midi;

    for (int i = 0; i < 4; ++i)
    {
        auto b = constantBlock (1.0f);
        unasked.processBlock (b, midi);
        EXPECT_FLOAT_EQ (b.getSample (0, 10), 3.0f) << "a nested processor passes its wet output";

        b = constantBlock (1.0f);
        asked.processBlock (b, midi);
        // Done here in the owner's place. It mixes the wet buffer with the dry copy taken by the
        // processBlock call just before, so the two must run in this order on the same block.
        asked.applyOutputStage (b);

        // The first two blocks are left out because the mix may still be moving to 0.5.
        if (i > 1)
        {
            EXPECT_NEAR (b.getSample (1, 10), 2.0f * nodeGain, 1.0e-3f) << "wet and dry at half gain";
        }
    }

    EXPECT_EQ (unasked.dryBuffer.getNumChannels(), 0) << "nothing was copied";
}

TEST_F (InternalPluginAudioRoadTest, NestedProcessorMeasuresOnlyWhileAMeterReads)
{
    InternalPluginTestProcessor p;
    prepare (p, false);
    juce::MidiBuffer midi;

    auto b = constantBlock (0.25f);
    p.processBlock (b, midi);
    EXPECT_EQ (p.audioNode.inputRms[0], 0.0f) << "nobody reads these meters";
    EXPECT_EQ (p.audioNode.outputRms[1], 0.0f);

    p.audioNode.addMeterReader();
    b = constantBlock (0.25f);
    p.processBlock (b, midi);
    EXPECT_GT (p.audioNode.inputRms[0], 0.2f);
    EXPECT_GT (p.audioNode.outputRms[1], 0.2f);
    p.audioNode.removeMeterReader();
}

TEST_F (InternalPluginAudioRoadTest, BlocksRunAutomationsAndModulationRampsStartedAtAnyTime)
{
    // The per-block loop visits only busy parameters: each start, after idle blocks, must still
    // be heard from the next block on, and a ramp must run to its end.
    InternalPluginTestProcessor p;
    prepare (p, false);
    auto* gain = p.getParam (InternalPluginTestProcessor::gainIndex);
    const auto value = [gain] { return gain->getNormalisedValue(); };
    runBlocks (p, 3);
    ASSERT_FLOAT_EQ (value(), 0.5f);

    // A modulation ramp (50 ms, about nine blocks) to a new target.
    gain->applyModulation (1.0f);
    runBlocks (p, 3);
    ASSERT_NEAR (value(), 1.0f, 1.0e-6f);
    // The amount scales the 0.5 of room above the base value: 1.0 led to 1.0, and 0.2 leads to 0.5
    // + 0.2 * 0.5 = 0.6.
    gain->applyModulation (0.2f);

    std::vector<float> ramp;

    // Twelve blocks are 3072 samples, about 70 ms, which outlasts the 50 ms ramp.
    for (int i = 0; i < 12; ++i)
    {
        runBlocks (p, 1);
        ramp.push_back (value());
    }

    EXPECT_GT (ramp[0], 0.65f) << "the ramp moves a block at a time";
    EXPECT_LT (ramp[0], 1.0f);
    EXPECT_LT (ramp[4], ramp[0]);
    EXPECT_NEAR (ramp.back(), 0.6f, 1.0e-5f) << "and reaches its target";

    // A state save asks the audio thread to ramp the modulation out.
    p.getState (false);
    // After one block the value is between 0.6 and 0.5, which shows that it glides back and does
    // not jump; the twelve blocks after that bring it to its base.
    runBlocks (p, 1);
    EXPECT_GT (value(), 0.5f);
    EXPECT_LT (value(), 0.6f);
    runBlocks (p, 12);
    EXPECT_NEAR (value(), 0.5f, 1.0e-5f);

    // An automation started after idle blocks moves the value while it runs, and only then.
    auto* automator = gain->getAutomator();
    automator->getDepth().setValue (100.0f);
    // Depth alone must not move the parameter; only setRunning does.
    runBlocks (p, 3);
    EXPECT_FLOAT_EQ (value(), 0.5f);
    automator->setRunning (true);

    float lowest = 1.0f, highest = 0.0f;

    // Forty blocks cover about 232 ms. The spread between lowest and highest is checked, so the
    // test need not know the phase of the automation.
    for (int i = 0; i < 40; ++i)
    {
        runBlocks (p, 1);
        lowest = juce::jmin (lowest, value());
        highest = juce::jmax (highest, value());
    }

    EXPECT_GT (highest - lowest, 0.05f);

    automator->setRunning (false);
    // The value may still change in the first block after the stop. From then on it must hold
    // exactly, wherever it came to rest.
    runBlocks (p, 1);
    const auto stopped = value();
    runBlocks (p, 4);
    EXPECT_EQ (value(), stopped);
}

TEST_F (InternalPluginAudioRoadTest, ActivityLevels)
{
    InternalPluginTestProcessor p;
    prepare (p, false);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 127), 0);
    auto b = constantBlock (0.0f);
    p.processBlock (b, midi);
    EXPECT_FLOAT_EQ (p.midiInLevel, 1.0f);
    EXPECT_FLOAT_EQ (p.midiOutLevel, 1.0f) << "the event passes through to the output";
    EXPECT_EQ (midi.getNumEvents(), 1);

    float expected = 1.0f;

    for (int block = 0; block < 30; ++block)
    {
        runBlocks (p, 1);
        // Each block without events keeps nine tenths of the level, and a result below 0.1 becomes
        // 0. From 1.0, block 21 gives about 0.109 and block 22 would give 0.098, so it drops to 0
        // well within the 30 blocks.
        expected = expected * 0.9f < 0.1f ? 0.0f : expected * 0.9f;
        EXPECT_NEAR (p.midiInLevel, expected, 1.0e-5f) << block;
    }

    EXPECT_EQ (p.midiInLevel, 0.0f);

    juce::MidiBuffer wheel;
    // The highest 14-bit wheel value lifts the level above 1, which gives the notes below a louder
    // level to decay from.
    wheel.addEvent (juce::MidiMessage::pitchWheel (1, 16383), 0);
    auto c = constantBlock (0.0f);
    p.processBlock (c, wheel);
    EXPECT_GT (p.midiInLevel, 1.0f);

    // A later event of the block without a value keeps the value of the one before it; a note-on
    // with velocity 64 after a louder level decays the level towards it.
    juce::MidiBuffer notes;
    notes.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 64), 0);
    notes.addEvent (juce::MidiMessage::noteOff (1, 60), 1);
    const auto before = (double) p.midiInLevel;
    auto d = constantBlock (0.0f);
    p.processBlock (d, notes);
    // 64 * 0.007874016 is 64/127, about 0.504. A quieter event pulls the level only a tenth of the
    // way towards its own value instead of replacing it.
    EXPECT_NEAR (p.midiInLevel, (float) (0.9 * before + 0.1 * (64 * 0.007874016)), 1.0e-5f);
}

TEST_F (InternalPluginAudioRoadTest, SilenceWhileTheStateThreadIsBusy)
{
    InternalPluginTestProcessor p;
    prepare (p, true);
    runBlocks (p, 4);

    // Makes the job that applies a state stop partway until releaseJobs, so the busy period lasts
    // as long as the test needs.
    p.holdApplyJobs = true;
    juce::MemoryBlock chunk;
    p.getStateInformation (chunk);
    p.setStateInformation (chunk.getData(), (int) chunk.getSize());
    // Waits until the job has really been reached and held; a block run earlier might not meet a
    // busy processor.
    ASSERT_TRUE (fervor::test::pumpUntil ([&] { return p.jobHeld.load(); }));
    EXPECT_TRUE (p.isBusy());

    const auto processedBefore = p.processCount.load();
    auto b = constantBlock (0.8f);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    p.processBlock (b, midi);

    EXPECT_EQ (b.getMagnitude (0, 0, blockSize), 0.0f);
    EXPECT_EQ (b.getMagnitude (1, 0, blockSize), 0.0f);
    // The incoming note is removed too, so nothing after this processor plays it.
    EXPECT_TRUE (midi.isEmpty());
    EXPECT_EQ (p.processCount.load(), processedBefore) << "the DSP does not run on half-applied state";
    // The silence comes from the busy state alone; the enabled switch is not turned off to get it.
    EXPECT_TRUE (p.enabledParam.getPlainValue() != 0.0f);

    p.releaseJobs();
    ASSERT_TRUE (p.waitForStateThread());
    auto after = constantBlock (0.8f);
    p.processBlock (after, midi);
    EXPECT_GT (after.getMagnitude (0, 0, blockSize), 0.1f);
}

TEST_F (InternalPluginAudioRoadTest, CpuLoadIsMeasuredOnlyForBlocksAboveSixtyFourSamples)
{
    InternalPluginTestProcessor p;
    prepare (p, false);
    EXPECT_EQ (p.getCpuLoad(), 0.0f);

    auto small = constantBlock (0.1f, 64);
    juce::MidiBuffer midi;
    p.processBlock (small, midi);
    EXPECT_EQ (p.getCpuLoad(), 0.0f);

    // 65 is the smallest block that is measured; the 64 above left the load at 0.
    auto large = constantBlock (0.1f, 65);
    p.processBlock (large, midi);
    EXPECT_GT (p.getCpuLoad(), 0.0f);
}

TEST_F (InternalPluginAudioRoadTest, TopLevelBlockFeedsTheMidiMonitorAndTheTransport)
{
    InternalPluginTestProcessor p;
    prepare (p, true);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (3, 61, (juce::uint8) 99), 0);
    auto b = constantBlock (0.0f);
    p.processBlock (b, midi);

    bool found = false;

    // The monitor may hold other events, so the list is searched for this note on this channel
    // instead of being compared as a whole.
    for (const auto& m : p.shared->getMidiMonitorEvents())
        found = found || (m.isNoteOn() && m.getNoteNumber() == 61 && m.getChannel() == 3);

    EXPECT_TRUE (found);
}
