/*
 * Checks how a processor keeps its settings between runs and how Live mode drives "Enabled".
 * Settings are loaded on the state thread once a processor is made top-level, and written when it
 * is destroyed, to a file in midiMapsFolder that has the processor's name. The tests therefore let
 * one processor go out of scope and then read the file or start a second processor under the same
 * name. The Live tests send gestures and switch changes to a processor and look at its enabled
 * parameter.
 */
#include <gtest/gtest.h>

#include "InternalPluginTestProcessor.h"
#include "support/TestHelpers.h"
#include "core/InternalPluginChunkReader.h"
#include "core/SharedConstants.h"

using fervor::test::InternalPluginTestProcessor;
using Index = InternalPluginTestProcessor::ParamIndex;

namespace
{
struct InternalPluginSettingsTest : ::testing::Test
{
    // This must match the name that makeTopLevel() gives its processor, or the tests look at a
    // file nobody writes.
    juce::File file = midiMapsFolder.getChildFile ("Settings Test");

    // The deletion is recursive because one test puts a folder in the file's place.
    void SetUp() override { file.deleteRecursively(); }
    void TearDown() override { file.deleteRecursively(); }

    std::unique_ptr<InternalPluginTestProcessor> makeTopLevel()
    {
        auto p = std::make_unique<InternalPluginTestProcessor> (InternalPluginTestProcessor::stereoEffect(), "Settings Test");
        p->setUpTopLevel();
        // The load is over when this returns, so callers see the loaded settings. EXPECT is used
        // because a gtest ASSERT cannot leave a function that returns a value.
        EXPECT_TRUE (p->waitForStateThread());
        return p;
    }

    juce::ValueTree readFile()
    {
        juce::String error;
        auto t = StateChunkReader::readValueTreeFile (file, error);
        EXPECT_TRUE (t.isValid()) << error;
        return t;
    }
};
} // namespace

TEST_F (InternalPluginSettingsTest, FirstStartWithoutAFileWritesEveryKeyOnDestruction)
{
    {
        auto p = makeTopLevel();
        EXPECT_EQ (p->settingsLoads.load(), 1);
        EXPECT_EQ (p->settingsTree.getProperty ("pluginName").toString(), "Settings Test");
        EXPECT_EQ (p->favourites.size(), 10);
        EXPECT_FALSE (file.exists()) << "nothing is written before the processor goes";
    }

    const auto tree = readFile();
    ASSERT_TRUE (tree.isValid());
    EXPECT_EQ (tree.getType().toString(), "settings");
    EXPECT_EQ (tree.getProperty ("pluginName").toString(), "Settings Test");

    for (int i = 0; i < 10; ++i)
    {
        // A missing property would read as an empty text too, so its presence is checked on its
        // own.
        EXPECT_TRUE (tree.hasProperty ("favorite" + juce::String (i))) << i;
        EXPECT_EQ (tree.getProperty ("favorite" + juce::String (i)).toString(), "") << i;
    }

    EXPECT_TRUE (tree.hasProperty ("armToRec"));
    EXPECT_FALSE ((bool) tree.getProperty ("armToRec"));
    EXPECT_TRUE (tree.getChildWithName ("live").isValid());

    for (const auto* id : { "Enabled", "Mix", "Gain", "SessionOnly", "SettingsOnly", "Meta" })
        EXPECT_TRUE (tree.getChildWithName (id).isValid()) << id;

    // The full state (inside the entry, under the identifier again) only for save modes 1 and 2.
    const auto savedState = [&] (const char* id) { return tree.getChildWithName (id).getChildWithName (id); };
    EXPECT_TRUE (savedState ("SettingsOnly").hasProperty ("value"));
    EXPECT_TRUE (savedState ("SessionOnly").hasProperty ("value"));
    EXPECT_FALSE (savedState ("Gain").hasProperty ("value"));
    // Gain's value is left out, yet its entry still keeps settings such as the inversion.
    EXPECT_TRUE (tree.getChildWithName ("Gain").hasProperty ("inverted"));
}

TEST_F (InternalPluginSettingsTest, FavouritesRecordArmLiveAndParameterSettingsComeBack)
{
    {
        // No save is called here; the end of the block destroys the processor, and that writes the
        // file.
        auto p = makeTopLevel();
        p->favourites.set (0, "Warm Pad");
        p->favourites.set (9, "Last One");
        p->armToRec = true;
        p->param (Index::settingsIndex).getValueObject()->setValue (8.0f);
        p->param (Index::gainIndex).setInverted (true);
        p->liveParam.getValueObject()->setValue (1.0f);
    }

    auto p = makeTopLevel();
    EXPECT_EQ (p->favourites[0], "Warm Pad");
    EXPECT_EQ (p->favourites[9], "Last One");
    EXPECT_EQ (p->favourites[5], "");
    EXPECT_TRUE (p->armToRec);
    EXPECT_FLOAT_EQ (p->param (Index::settingsIndex).getPlainValue(), 8.0f);
    EXPECT_TRUE (p->param (Index::gainIndex).isInverted());
    EXPECT_EQ (p->liveParam.getPlainValue(), 1.0f);
    // Live has to come back as a working mode: restoring the switch alone would leave the colour
    // and the MIDI mode of the normal one.
    EXPECT_EQ (p->enabledParam.getValueObject()->getColour(), (int) InternalPlugin::liveColour);
    EXPECT_EQ (p->enabledParam.getMidiMode(), MidiParam::held);
}

TEST_F (InternalPluginSettingsTest, OnlyTheTopLevelProcessorLoadsOnce)
{
    InternalPluginTestProcessor nested (InternalPluginTestProcessor::stereoEffect(), "Settings Test");
    // This processor was never made top-level, so the call is refused and its settings tree stays
    // empty.
    nested.startSettingsLoad();
    EXPECT_FALSE (nested.isLoading());
    EXPECT_EQ (nested.settingsTree.getNumProperties(), 0);

    auto p = makeTopLevel();
    p->startSettingsLoad();
    EXPECT_TRUE (p->waitForStateThread());
    EXPECT_EQ (p->settingsLoads.load(), 1) << "a second call does nothing, also when no file was found";
}

TEST_F (InternalPluginSettingsTest, CorruptFileGivesDefaultsAndIsReplacedOnSave)
{
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithText ("this is not a value tree"));

    {
        auto p = makeTopLevel();
        EXPECT_EQ (p->settingsTree.getType().toString(), "settings");
        EXPECT_EQ (p->favourites[0], "");
    }

    EXPECT_TRUE (readFile().isValid());
}

TEST_F (InternalPluginSettingsTest, AFolderWithContentsInThePlaceOfTheFileIsNotDeleted)
{
    ASSERT_TRUE (file.createDirectory());
    const auto precious = file.getChildFile ("precious.txt");
    ASSERT_TRUE (precious.replaceWithText ("keep me"));

    // The temporary processor is destroyed at once, which runs the save against the folder.
    makeTopLevel().reset();

    EXPECT_TRUE (precious.existsAsFile());
    EXPECT_TRUE (file.isDirectory());

    // An empty folder is simply moved out of the way.
    ASSERT_TRUE (precious.deleteFile());
    makeTopLevel().reset();
    EXPECT_TRUE (file.existsAsFile());
}

TEST_F (InternalPluginSettingsTest, LiveModeWithOverlappingGestures)
{
    InternalPluginTestProcessor p;
    p.setLiveState (true);
    EXPECT_EQ (p.enabledParam.getValueObject()->getColour(), (int) InternalPlugin::liveColour);
    EXPECT_EQ (p.enabledParam.getMidiMode(), MidiParam::held);

    // Enabled starts at 0, so the 1 after the next gesture can only come from Live mode. Gain
    // begins, session begins and gain ends with Enabled still at 1; it drops to 0 when session
    // ends, as no gesture is left only then.
    p.enabledParam.setNormalisedValue (0.0f, false, 0.0);

    p.parameterGestureChanged (Index::gainIndex, true);
    EXPECT_EQ (p.enabledParam.getPlainValue(), 1.0f) << "a gesture brings the processor in";
    EXPECT_FALSE (p.enabledParam.isInGesture()) << "inside a gesture of its own, closed again";

    p.parameterGestureChanged (Index::sessionIndex, true);
    p.parameterGestureChanged (Index::gainIndex, false);
    EXPECT_EQ (p.enabledParam.getPlainValue(), 1.0f) << "one gesture is still running";

    p.parameterGestureChanged (Index::sessionIndex, false);
    EXPECT_EQ (p.enabledParam.getPlainValue(), 0.0f) << "letting go of the last takes it out";
    EXPECT_TRUE (p.gestureParams.isEmpty());

    // Switching Live off re-enables the processor.
    p.setLiveState (false);
    // Enabled was left at 0 by the last gesture, and without Live no gesture would bring it back.
    EXPECT_EQ (p.enabledParam.getPlainValue(), 1.0f);
    EXPECT_EQ (p.liveParam.getPlainValue(), 0.0f);
    EXPECT_EQ (p.enabledParam.getValueObject()->getColour(), (int) InternalPlugin::enabledColour);
    EXPECT_EQ (p.enabledParam.getMidiMode(), MidiParam::toggle);

    // Without Live, gestures leave "Enabled" alone.
    p.enabledParam.setNormalisedValue (0.0f, false, 0.0);
    p.parameterGestureChanged (Index::gainIndex, true);
    EXPECT_EQ (p.enabledParam.getPlainValue(), 0.0f);
    p.parameterGestureChanged (Index::gainIndex, false);
}

TEST_F (InternalPluginSettingsTest, LiveSwitchChangedByTheEditorSwitchesTheMode)
{
    InternalPluginTestProcessor p;
    p.liveParam.setNormalisedValue (1.0f, true, 0.0);
    // The mode follows through the message loop, so it cannot be expected right after the switch.
    ASSERT_TRUE (fervor::test::pumpUntil ([&] { return p.enabledParam.getMidiMode() == MidiParam::held; }));
    EXPECT_EQ (p.enabledParam.getValueObject()->getColour(), (int) InternalPlugin::liveColour);
}

TEST_F (InternalPluginSettingsTest, SettingsLoadAskedForDuringAnApplyJobFollowsIt)
{
    InternalPluginTestProcessor source;
    juce::MemoryBlock chunk;
    source.getStateInformation (chunk);

    InternalPluginTestProcessor p (InternalPluginTestProcessor::stereoEffect(), "Settings Test");
    p.holdApplyJobs = true;
    ASSERT_TRUE (p.setStateFromData (chunk.getData(), (int) chunk.getSize(), true));
    // The job has to be held before the settings load is asked for; otherwise it might be done
    // already and the two would not overlap.
    ASSERT_TRUE (fervor::test::pumpUntil ([&] { return p.jobHeld.load(); }));

    p.setUpTopLevel();
    p.holdApplyJobs = false;
    ASSERT_TRUE (fervor::test::pumpUntil ([&] { return p.settingsLoads.load() == 1 && ! p.isBusy(); }));
    // Both counts at 1 show that neither job replaced the other.
    EXPECT_EQ (p.appliedJobs.load(), 1);
    EXPECT_EQ (p.settingsTree.getProperty ("pluginName").toString(), "Settings Test");
}
