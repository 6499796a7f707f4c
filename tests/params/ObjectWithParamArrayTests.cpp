/*
 * Exercises arrays of MidiParam objects and the state that a single parameter writes and reads.
 * The first group of tests builds small arrays, then checks index handling, group lookup, linking
 * of one array to another and the rows of the parameter menu. The ParameterState tests drive
 * saveState and loadState through juce::ValueTree parents, where a parameter finds its own child
 * by a name derived from its display name. Most of them set a value, save it, load the tree into a
 * second parameter and compare, so the order of set, save and load is what gives each check its
 * meaning.
 */
#include "ParamTestHelpers.h"
#include "support/TestHelpers.h"

#include "params/ObjectWithParamArray.h"

#include "params/ParameterAutomator.h"
#include "support/ScopedHook.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace
{
struct ParamArray : ObjectWithParamArray
{
    // Returns the pointer it has just handed to addParam, so a test can go on configuring the
    // parameter. Call order decides the index: the first parameter made is getParam (0).
    MidiParam* make (const juce::String& name, juce::NormalisableRange<float> range)
    {
        return addParam (new MidiParam (name, range));
    }
};

/** A processor with a parameter array: the parameter menu groups its entries. */
struct ProcessorWithParams : fervor::test::HostProcessor, ObjectWithParamArray
{
    // The release happens in this destructor body because both bases still exist here. Afterwards
    // the bases are destroyed in reverse order, ObjectWithParamArray before HostProcessor.
    ~ProcessorWithParams() override { releaseParams (0); }
    MidiParam* make (const juce::String& name) { return addParam (new MidiParam (name, { 0.0f, 1.0f })); }
};

/** Several parameters, each in another mode, configured the way a processor sets them up. */
void configureVariedArray (ParamArray& a)
{
    auto* freq = a.make ("Freq", { 20.0f, 20000.0f });
    freq->setSkewForCentre (1000.0f);
    freq->setUnits ("Hz");

    auto* rate = a.make ("Rate", { 0.1f, 10.0f });
    // Mode 1 is the range used under beat quantisation. Once a test turns that on, the units read
    // "meas" instead of the "ms" set below.
    rate->setRangeForMode (1, { 1.0f / 64.0f, 4.0f });
    rate->setUnits ("ms");

    auto* pitch = a.make ("Tune", { -1.0f, 1.0f });
    // Mode 2 is the range used under pitch quantisation. It lets the parameter hold 7, which the
    // plain range of -1 to 1 could not.
    pitch->setRangeForMode (2, { -24.0f, 24.0f }, true);

    auto* mix = a.make ("Dry Mix", { 0.0f, 100.0f });
    mix->setRangeForMode (1, { 0.25f, 4.0f });
    mix->setUnits ("%");

    // This one gets no range for another mode, so beat quantisation on it works as an integer rule
    // over the plain range of 0 to 16.
    a.make ("Steps", { 0.0f, 16.0f });
}
} // namespace

TEST (ObjectWithParamArray, GetOrCreateAppendsPlaceholders)
{
    ParamArray a;
    // A negative index creates nothing and gives a null pointer.
    EXPECT_EQ (a.getOrCreateParam (-1), nullptr);

    // Asking an empty array for index 5 fills every slot up to it, so the count becomes 6 and the
    // placeholders are named after their indices.
    auto* p5 = a.getOrCreateParam (5);
    ASSERT_EQ (a.getNumParams(), 6);
    EXPECT_EQ (p5, a.getParam (5));
    EXPECT_EQ (p5->getName (100), "Parameter5");
    EXPECT_EQ (a.getParam (0)->getName (100), "Parameter0");
    // An index that already exists returns the parameter in place, and the count stays at 6.
    EXPECT_EQ (a.getOrCreateParam (2), a.getParam (2));
    EXPECT_EQ (a.getNumParams(), 6);

    // The plain getters do not grow the array: index 6 is one past the end and gives null from
    // both.
    EXPECT_EQ (a.getParam (6), nullptr);
    EXPECT_EQ (a.getParamValueObject (6), nullptr);
    EXPECT_EQ (a.getParamValueObject (1), a.getParam (1)->getValueObject());
    // getParamName does not follow the "Parameter" plus index pattern that getName shows for
    // placeholders.
    EXPECT_EQ (a.getParamName (1), "gah");
}

TEST (ObjectWithParamArray, GroupsLaterAddedWin)
{
    ParamArray a;
    // Both bounds belong to the group. Index 4 lies in both groups and takes the later one, index
    // 6 lies only in the first, and index 11 lies outside both and gives an empty name.
    a.addGroup (0, 10, "Outer");
    a.addGroup (3, 5, "Inner");

    EXPECT_EQ (a.getGroupName (4), "Inner");
    EXPECT_EQ (a.getGroupName (6), "Outer");
    EXPECT_EQ (a.getGroupName (11), "");
}

TEST (ObjectWithParamArray, LinkingSkipsEnabledAndGrowsTheArray)
{
    ParamArray source;
    source.make ("Enabled", { 0.0f, 1.0f });
    source.make ("Rate", { 0.0f, 10.0f });
    source.make ("Depth", { 0.0f, 100.0f });

    ParamArray slot;
    slot.make ("Macro 1", { 0.0f, 1.0f });
    slot.make ("Macro 2", { 0.0f, 1.0f });
    auto* third = slot.make ("Macro 3", { 0.0f, 1.0f });
    // Kept so that the test can tell later whether linking replaced the third slot's own value
    // object.
    auto* thirdValue = third->getValueObject();

    // "Enabled" at source index 0 is passed over, so slot 0 pairs with source 1 and slot 1 with
    // source 2. Nothing is left for slot 2, which keeps its own value object.
    slot.linkParamsTo (&source);
    EXPECT_EQ (slot.getParam (0)->getValueObject(), source.getParam (1)->getValueObject());
    EXPECT_EQ (slot.getParam (0)->getName (100), "Rate");
    EXPECT_EQ (slot.getParam (1)->getValueObject(), source.getParam (2)->getValueObject());
    EXPECT_EQ (third->getValueObject(), thirdValue);

    // The linked parameters share one value object, so a write through the slot shows up in the
    // source: 0.5 of the range 0 to 100 is 50.
    slot.getParam (1)->setNormalisedValue (0.5f, false, 0.0);
    EXPECT_FLOAT_EQ (source.getParam (2)->getPlainValue(), 50.0f);

    ParamArray small;
    // The empty array grows to the source's count of three, although only two parameters are
    // linkable. The last one stays a placeholder with its default name.
    small.linkParamsTo (&source);
    EXPECT_EQ (small.getNumParams(), 3);
    EXPECT_EQ (small.getParam (1)->getName (100), "Depth");
    EXPECT_EQ (small.getParam (2)->getName (100), "Parameter2");

    // Linking to null detaches the array. The slots must no longer point at the source's value
    // objects, and they are named "none", including the third, which was never linked.
    slot.linkParamsTo (nullptr);
    for (int i = 0; i < slot.getNumParams(); ++i)
    {
        EXPECT_NE (slot.getParam (i)->getValueObject(), source.getParam (1)->getValueObject());
        EXPECT_NE (slot.getParam (i)->getValueObject(), source.getParam (2)->getValueObject());
        EXPECT_EQ (slot.getParam (i)->getName (100), "none");
    }
}

TEST (ObjectWithParamArray, ParameterMenuGroupsAProcessorsParameters)
{
    ProcessorWithParams owner;
    owner.make ("Volume");
    owner.make ("Attack");
    owner.make ("Decay");
    owner.make ("Cutoff");
    owner.addGroup (1, 2, "Envelope");
    owner.addGroup (3, 3, "Filter");

    const auto base = juce::Colour (0xff3080c0);
    // The second argument is the parameter to tick, here "Decay" at index 2.
    const auto items = buildParameterMenu (&owner, owner.getParam (2), base);

    // Four parameters plus one header for each of the two groups make six rows. Item ids are 30000
    // plus the parameter index and skip the headers, so row 3 carries id 30002.
    ASSERT_EQ (items.size(), 6);
    EXPECT_EQ (items[0].itemId, 30000);
    EXPECT_FALSE (items[0].colour.has_value());
    EXPECT_EQ (items[1].kind, ParameterMenuItem::Kind::sectionHeader);
    EXPECT_EQ (items[1].text, "Envelope");
    EXPECT_EQ (items[2].itemId, 30001);
    EXPECT_EQ (items[3].itemId, 30002);
    EXPECT_TRUE (items[3].ticked);
    EXPECT_FALSE (items[2].ticked);
    EXPECT_EQ (items[4].text, "Filter");
    EXPECT_EQ (items[5].text, "Cutoff");

    const auto envelopeColour = juce::Colour (*items[2].colour);
    const auto filterColour = juce::Colour (*items[5].colour);
    // Group colours have their saturation set to 0.5 and their hue moved on by 0.1 per group. The
    // base hue is about 0.57, giving about 0.67 for "Envelope" and 0.77 for "Filter"; fmod keeps
    // the expected hue below 1 for other base colours.
    EXPECT_NEAR (envelopeColour.getSaturation(), 0.5f, 0.01f);
    EXPECT_NEAR (envelopeColour.getHue(), std::fmod (base.getHue() + 0.1f, 1.0f), 0.01f);
    EXPECT_NEAR (filterColour.getHue(), std::fmod (base.getHue() + 0.2f, 1.0f), 0.01f);

    // An owner that is not a processor gets plain items only.
    ParamArray plain;
    plain.make ("A", { 0.0f, 1.0f });
    plain.addGroup (0, 0, "Group");
    const auto plainItems = buildParameterMenu (&plain, nullptr);
    // The group covers index 0, yet there is a single row: no header and no colour.
    ASSERT_EQ (plainItems.size(), 1);
    EXPECT_FALSE (plainItems[0].colour.has_value());
}

//==============================================================================
TEST (ParameterState, ArrayRoundTripRestoresEveryValue)
{
    ParamArray saved;
    configureVariedArray (saved);
    saved.getParam (0)->setNormalisedValue (0.5f, false, 0.0);
    // Narrows the range away from what configureVariedArray sets, so the loaded copy can only
    // match by taking the range from the state.
    saved.getParam (0)->setRange (100.0f, 8000.0f);
    saved.getParam (1)->setBeatQuantisation (3);
    // The value follows the quantisation because setting a quantisation switches the active range;
    // here 0.5 is meant as measures.
    saved.getParam (1)->setPlainValue (0.5f);
    // The number is a mask with one bit per semitone: bits 0, 2, 4, 5, 7, 9 and 11 are set, which
    // is C major. The 7.2 written next therefore snaps to 7.
    saved.getParam (2)->setPitchQuantisation (2741);
    saved.getParam (2)->setPlainValue (7.2f);
    saved.getParam (3)->setPlainValue (42.0f);
    saved.getParam (4)->setBeatQuantisation (6);
    saved.getParam (4)->setPlainValue (9.0f);

    juce::ValueTree state ("Processor");
    for (int i = 0; i < saved.getNumParams(); ++i)
        saved.getParam (i)->saveState (state);

    // Going through XML text turns the properties into strings, so loading has to parse numbers
    // instead of receiving the types that were saved.
    const auto reread = juce::ValueTree::fromXml (state.toXmlString());

    ParamArray loaded;
    // The same setup gives the same names, which loadState needs to find each child, and the same
    // ranges per mode.
    configureVariedArray (loaded);
    loaded.getParam (4)->setBeatQuantisation (6);   // the integer rule is configuration, not state
    for (int i = 0; i < loaded.getNumParams(); ++i)
        loaded.getParam (i)->loadState (reread);

    for (int i = 0; i < saved.getNumParams(); ++i)
    {
        auto* a = saved.getParam (i);
        auto* b = loaded.getParam (i);
        const auto name = a->getName (100);
        EXPECT_FLOAT_EQ (b->getPlainValue(), a->getPlainValue()) << name;
        EXPECT_EQ (b->getUnits(), a->getUnits()) << name;
        EXPECT_EQ (b->getValueObject()->getMode(), a->getValueObject()->getMode()) << name;
        EXPECT_EQ (b->getValueObject()->getBeatQuantisation(), a->getValueObject()->getBeatQuantisation()) << name;
        EXPECT_EQ (b->getValueObject()->getPitchScaleMask(), a->getValueObject()->getPitchScaleMask()) << name;
        EXPECT_FLOAT_EQ (b->getCurrentRangeStart(), a->getCurrentRangeStart()) << name;
        EXPECT_FLOAT_EQ (b->getCurrentRangeEnd(), a->getCurrentRangeEnd()) << name;
    }

    EXPECT_FLOAT_EQ (loaded.getParam (1)->getPlainValue(), 0.5f);
    EXPECT_EQ (loaded.getParam (1)->getUnits(), "meas");
    EXPECT_FLOAT_EQ (loaded.getParam (2)->getPlainValue(), 7.0f);   // G of C major
    EXPECT_FLOAT_EQ (loaded.getParam (0)->getCurrentRangeEnd(), 8000.0f);
}

TEST (ParameterState, KeysAreWrittenInTheirOrder)
{
    MidiParam p ("Filter Freq", { 20.0f, 20000.0f });
    p.setPlainValue (440.0f);
    juce::ValueTree parent ("state");
    p.saveState (parent);

    // The child's name is the parameter's name without its space.
    const auto child = parent.getChildWithName ("FilterFreq");
    ASSERT_TRUE (child.isValid());
    // Compared by position, so a reordered key fails as surely as a missing one. A min and max
    // pair is written for each of the three modes, even though this parameter sets up only the
    // plain one.
    const char* keys[] = { "UnQ_Prop_CurrentRange_min", "UnQ_Prop_CurrentRange_max",
                           "Beat_Prop_CurrentRange_min", "Beat_Prop_CurrentRange_max",
                           "Pitch_Prop_CurrentRange_min", "Pitch_Prop_CurrentRange_max",
                           "units", "QIndex", "pitch_QIndex", "value" };
    ASSERT_EQ (child.getNumProperties(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (child.getPropertyName (i).toString(), keys[i]);

    EXPECT_DOUBLE_EQ ((double) child["value"], 440.0);
    // A parameter whose pitch quantisation was never touched stores 1 here, not 0.
    EXPECT_EQ ((int) child["pitch_QIndex"], 1);
    EXPECT_FALSE (child.getChildWithName ("Automator").isValid());
}

TEST (ParameterState, SavingWhileModulatedStoresTheBaseAndRampsOut)
{
    MidiParam p ("Cutoff", { 0.0f, 1.0f });
    p.setNormalisedValue (0.2f, false, 0.0);
    p.applyModulation (0.5f);
    p.applyModulation (0.5f);
    // The modulated value sits 0.25 above the base of 0.2, so the save below has two different
    // values to choose from.
    ASSERT_FLOAT_EQ (p.getPlainValue(), 0.45f);

    juce::ValueTree parent ("state");
    p.saveState (parent);
    // Widening 0.2f to double gives the exact stored number; the double literal 0.2 differs from
    // it by more than this comparison allows.
    EXPECT_DOUBLE_EQ ((double) parent.getChildWithName ("Cutoff")["value"], (double) 0.2f);
    EXPECT_TRUE (p.isModulated());   // ramping out

    // Saving only starts the ramp. The modulated flag clears once enough samples have been
    // advanced, and this count is ample.
    p.advanceModulation (100000);
    EXPECT_FALSE (p.isModulated());
}

TEST (ParameterState, PercentParametersRefuseBeatQuantisation)
{
    juce::ValueTree parent ("state");
    // One hand-made state is loaded into two parameters that differ only in their units, so the
    // units alone decide whether the QIndex is accepted.
    juce::ValueTree child ("Depth");
    child.setProperty ("QIndex", 3, nullptr);
    child.setProperty ("value", 30.0, nullptr);
    parent.appendChild (child, nullptr);

    MidiParam percent ("Depth", { 0.0f, 100.0f });
    percent.setRangeForMode (1, { 0.25f, 4.0f });
    percent.setUnits ("%");
    percent.loadState (parent);
    EXPECT_FALSE (percent.isQuantised());
    // 30 lies outside the beat range of 0.25 to 4, so it survives only because the parameter stays
    // in its plain range.
    EXPECT_FLOAT_EQ (percent.getPlainValue(), 30.0f);

    MidiParam timed ("Depth", { 0.0f, 100.0f });
    timed.setRangeForMode (1, { 0.25f, 4.0f });
    timed.setUnits ("ms");
    timed.loadState (parent);
    EXPECT_EQ (timed.getValueObject()->getBeatQuantisation(), 3);
}

TEST (ParameterState, MissingValueGivesTheDefault)
{
    MidiParam p ("Gain", { 0.0f, 10.0f });
    // The default of 4 and the current value of 9 differ, so the result shows which of them a load
    // without a stored value picks.
    p.setDefaultValue (4.0f, false);
    p.setPlainValue (9.0f);

    juce::ValueTree parent ("state");
    p.loadState (parent);
    EXPECT_FLOAT_EQ (p.getPlainValue(), 4.0f);
    // loadState also changes the tree it is given: it adds the missing child.
    EXPECT_TRUE (parent.getChildWithName ("Gain").isValid());
}

TEST (ParameterState, BrokenStateFallsBackSafely)
{
    juce::ValueTree parent ("state");
    juce::ValueTree child ("Gain");
    child.setProperty ("value", "not a number at all", nullptr);
    child.setProperty ("UnQ_Prop_CurrentRange_min", 8.0, nullptr);
    child.setProperty ("UnQ_Prop_CurrentRange_max", 2.0, nullptr);   // upside down
    child.setProperty ("Beat_Prop_CurrentRange_min", "nan", nullptr);
    // A ValueTree is a handle to shared data, so later changes through child are seen by parent
    // too. The loop below relies on this.
    parent.appendChild (child, nullptr);

    MidiParam p ("Gain", { 0.0f, 10.0f });
    p.loadState (parent);
    EXPECT_EQ (p.getCurrentRangeStart(), 0.0f);
    EXPECT_EQ (p.getCurrentRangeEnd(), 10.0f);
    EXPECT_TRUE (std::isfinite (p.getPlainValue()));

    // Not a number: the parameter keeps the value it has.
    p.setPlainValue (3.0f);

    // 1.0e300 is finite as a double but far beyond the largest float, about 3.4e38, so it has to
    // be refused like NaN and infinity.
    for (auto bad : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1.0e300 })
    {
        child.setProperty ("value", bad, nullptr);
        p.loadState (parent);
        EXPECT_FLOAT_EQ (p.getPlainValue(), 3.0f) << bad;
    }
}

TEST (ParameterState, SettingsEntryHoldsInvertedMapAndOptionalState)
{
    // Replaces the notice callback with an empty one until the object goes out of scope. It needs
    // a name, since a temporary would restore the callback at once.
    const fervor::test::ScopedHook quietNotices (MidiLearner::noticeShower, [] (const juce::String&) {});
    juce::ValueTree settings ("settings");

    {
        // The inner scope destroys both parameters before the checks, so what follows can only
        // come from the settings tree.
        MidiParam sessionOnly ("Volume", { 0.0f, 1.0f });
        sessionOnly.setInverted (true);
        sessionOnly.setPlainValue (0.7f);
        sessionOnly.saveToTree (settings);

        MidiParam withSettings ("Live", { 0.0f, 1.0f });
        // Without a save mode, "Volume" stores its inversion but no value. Mode 1 adds the
        // parameter's state to the entry.
        withSettings.setSaveMode (1);
        withSettings.loadFromTree (settings);   // shares the settings tree for the map
        withSettings.setPlainValue (1.0f);
        withSettings.saveMap (MidiMapEntry (juce::MidiMessage::controllerEvent (1, 80, 0), {}));
        withSettings.saveToTree (settings);
    }

    const auto volume = settings.getChildWithName ("Volume");
    EXPECT_TRUE ((bool) volume["inverted"]);
    EXPECT_FALSE (volume.hasProperty ("value"));

    // Two nested children share the name: the outer one holds the inversion, the inner one the
    // value and the MIDI map.
    const auto live = settings.getChildWithName ("Live");
    EXPECT_FALSE ((bool) live["inverted"]);
    EXPECT_FALSE (live.hasProperty ("value"));
    const auto liveState = live.getChildWithName ("Live");   // state and map share the inner child
    EXPECT_DOUBLE_EQ ((double) liveState["value"], 1.0);
    EXPECT_EQ (liveState.getChildWithName ("midiMap").getNumChildren(), 1);

    MidiParam volumeAgain ("Volume", { 0.0f, 1.0f });
    volumeAgain.loadFromTree (settings);
    EXPECT_TRUE (volumeAgain.isInverted());
    EXPECT_FLOAT_EQ (volumeAgain.getPlainValue(), 0.0f);   // the value is not a setting

    MidiParam liveAgain ("Live", { 0.0f, 1.0f });
    liveAgain.setSaveMode (2);
    // Ends the range below the stored 1.0, which shows that loading neither clamps the value nor
    // widens the range.
    liveAgain.setRange (0.0f, 0.5f);
    liveAgain.loadFromTree (settings);
    EXPECT_EQ (liveAgain.getNumEntries(), 1);
    EXPECT_FLOAT_EQ (liveAgain.getPlainValue(), 1.0f);      // written as stored
    EXPECT_EQ (liveAgain.getCurrentRangeEnd(), 0.5f);       // settings-only state leaves ranges alone
}

TEST (ParameterState, LoadingClearsModulation)
{
    juce::ValueTree parent ("state");
    MidiParam p ("Cutoff", { 0.0f, 1.0f });
    p.setPlainValue (0.4f);
    p.saveState (parent);

    // Modulation starts after the save, so the tree holds the plain 0.4. Loading drops modulation
    // and its depth at once, with no ramp as in saving.
    p.setModulationDepth (0.5f);
    p.applyModulation (1.0f);
    p.loadState (parent);
    EXPECT_FALSE (p.isModulated());
    EXPECT_EQ (p.getModulationDepth(), 0.0f);
    EXPECT_FLOAT_EQ (p.getPlainValue(), 0.4f);
}

TEST (ParameterState, RunningAutomationKeepsItsBaseValue)
{
    MidiParam saved ("Cutoff", { 0.0f, 1.0f });
    saved.setPlainValue (0.1f);
    auto* automator = saved.getAutomator();
    ASSERT_NE (automator, nullptr);
    automator->setBaseValue (0.6f);
    automator->setRunning (true);

    saved.setNormalisedValue (0.7f, true, 0.0);   // moves the base only
    // While automation runs, getValue reports the automator's base and getPlainValue the current
    // output. No block has been processed, so the output is still 0.1.
    EXPECT_FLOAT_EQ (automator->getBaseValue(), 0.7f);
    EXPECT_FLOAT_EQ (saved.getPlainValue(), 0.1f);
    EXPECT_FLOAT_EQ (saved.getValue(), 0.7f);

    juce::ValueTree parent ("state");
    saved.saveState (parent);
    const auto child = parent.getChildWithName ("Cutoff");
    // The saved value is the base, not the momentary output of 0.1, so a project does not store a
    // random point of the swing.
    EXPECT_DOUBLE_EQ ((double) child["value"], (double) 0.7f);
    ASSERT_TRUE (child.getChildWithName ("Automator").isValid());

    MidiParam loaded ("Cutoff", { 0.0f, 1.0f });
    loaded.setPlainValue (0.3f);
    loaded.loadState (parent);
    // The "Automator" child starts the automation again, and the stored value then goes to its
    // base instead of the parameter.
    ASSERT_TRUE (loaded.isAutomationRunning());
    EXPECT_FLOAT_EQ (loaded.getAutomator()->getBaseValue(), 0.7f);
    EXPECT_FLOAT_EQ (loaded.getPlainValue(), 0.3f);   // the plain value was not written

    // A state without a value stops the automator.
    juce::ValueTree empty ("state");
    loaded.loadState (empty);
    EXPECT_FALSE (loaded.isAutomationRunning());

    // Saving without a running automation drops a stale "Automator" child.
    loaded.saveState (parent);
    EXPECT_FALSE (parent.getChildWithName ("Cutoff").getChildWithName ("Automator").isValid());
}
