/*
 * Plays short MIDI blocks into a MidiParam through processMidi and checks what it learns, what it
 * then matches and what it keeps in its settings tree. A learned message goes through two stages:
 * processMidi can match it straight away, while the tree receives it later on the message thread,
 * so the test that reads the tree after learning pumps messages first. Entries added with saveMap
 * skip the learning step. The later tests go the other way, from a tree into a parameter, and then
 * cover the learn menu. Notices raised along the way are collected in one array shared by the
 * tests, which the fixture empties before each of them.
 */
#include "ParamTestHelpers.h"
#include "support/TestHelpers.h"

#include "params/MidiParam.h"
#include "support/ScopedHook.h"

#include <gtest/gtest.h>
#include <cmath>

using fervor::test::midiBuffer;
using juce::MidiMessage;

namespace
{

// Has static storage because the hook's lambda captures nothing and so cannot reach a member of
// the fixture.
juce::StringArray capturedNotices;

/** Captures the notices instead of opening message windows. */
class MidiLearn : public ::testing::Test
{
protected:
    // The array outlives the fixture object, so without this a test could find a notice that an
    // earlier one had raised.
    void SetUp() override { capturedNotices.clear(); }

    // Being a fixture member, the hook is in place before SetUp and the test body run, so the
    // first startLearning() already lands here.
    const fervor::test::ScopedHook<void (const juce::String&)> captureNotices {
        MidiLearner::noticeShower, [] (const juce::String& text) { capturedNotices.add (text); }
    };
    // A reference and not a copy: notices added after the fixture was built show up here too.
    const juce::StringArray& notices = capturedNotices;
};

// Returns an invalid tree when the file is absent or is not well-formed XML, so callers have to
// check isValid() before they use it. juce::File expects an absolute path, which the macro must
// supply.
juce::ValueTree loadFixture()
{
    const auto file = juce::File (FERVOR_TEST_FIXTURES).getChildFile ("params/midi_map_settings.xml");
    auto xml = juce::parseXML (file);
    return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
}
} // namespace

//==============================================================================
TEST_F (MidiLearn, LearnsANoteAndMovesTheParameterOnTheNextMatch)
{
    MidiParam p ("Cutoff", { 0.0f, 1.0f });
    // Neither note used below would give 0.25 (velocity 100 gives about 0.79, velocity 127 gives
    // 1), so finding 0.25 after the learning block shows that the note was taken for learning and
    // not applied.
    p.setNormalisedValue (0.25f, false, 0.0);
    p.startLearning();
    EXPECT_TRUE (p.isLearning());
    // StringArray::contains compares whole strings, so the spaces at both ends are part of what is
    // expected.
    EXPECT_TRUE (notices.contains (" Waiting for Midi "));

    // A pitch wheel does not complete learning; the note after it does and is not applied.
    p.processMidi (midiBuffer ({ MidiMessage::pitchWheel (3, 9000), MidiMessage::noteOn (3, 60, (juce::uint8) 100) }), {}, p.getValue());
    EXPECT_FALSE (p.isLearning());
    EXPECT_FLOAT_EQ (p.getPlainValue(), 0.25f);

    // The learned entry is usable by the next block even before the message thread took it over.
    p.processMidi (midiBuffer ({ MidiMessage::noteOn (3, 60, (juce::uint8) 127) }), {}, p.getValue());
    EXPECT_FLOAT_EQ (p.getPlainValue(), 1.0f);
    p.processMidi (midiBuffer ({ MidiMessage::noteOff (3, 60) }), {}, p.getValue());
    // The note-off matches the entry learned from a note-on and counts as 0, which is how
    // releasing the key brings the parameter back down.
    EXPECT_FLOAT_EQ (p.getPlainValue(), 0.0f);
    p.processMidi (midiBuffer ({ MidiMessage::noteOn (4, 60, (juce::uint8) 127) }), {}, p.getValue());
    EXPECT_FLOAT_EQ (p.getPlainValue(), 0.0f);   // another channel is another message

    // The tree is filled on the message thread, so the queue has to run before the stored entry
    // can be read. The wait gives up after 1000 ms, and the ASSERT then stops the test before it
    // reads children that do not exist.
    ASSERT_TRUE (fervor::test::pumpUntil ([&] { return p.getSettings().getChildWithName ("Cutoff").isValid(); }, 1000));
    // Still one: handing the learned entry over to the stored map must not leave a second copy
    // behind.
    EXPECT_EQ (p.getNumEntries(), 1);
    const auto stored = p.getSettings().getChildWithName ("Cutoff").getChildWithName ("midiMap");
    ASSERT_EQ (stored.getNumChildren(), 1);
    EXPECT_EQ (stored.getChild (0)["type"].toString(), "NoteOn");
    EXPECT_EQ ((int) stored.getChild (0)["channel"], 3);
    EXPECT_EQ ((int) stored.getChild (0)["number"], 60);
    // The description is built from the learning note with velocity 100, not from the later one
    // with velocity 127.
    EXPECT_TRUE (notices.contains ("Mapped " + MidiMessage::noteOn (3, 60, (juce::uint8) 100).getDescription()));
}

TEST_F (MidiLearn, LearnsAControllerAndFollowsItsValue)
{
    MidiParam p ("Mix", { 0.0f, 100.0f });
    p.startLearning();
    // Both events sit in one block: the first (value 64) is learned, the second (value 127)
    // already matches it and gives 127 / 127 * 100 = 100.
    p.processMidi (midiBuffer ({ MidiMessage::controllerEvent (1, 7, 64), MidiMessage::controllerEvent (1, 7, 127) }), {}, p.getValue());
    EXPECT_FLOAT_EQ (p.getPlainValue(), 100.0f);   // later events of the learning block match

    p.processMidi (midiBuffer ({ MidiMessage::controllerEvent (1, 7, 32) }), {}, p.getValue());
    EXPECT_NEAR (p.getPlainValue(), 100.0f * 32.0f / 127.0f, 1.0e-3f);

    const auto entries = p.getEntries();   // the learned entry counts before it is taken over
    ASSERT_EQ (entries.size(), 1);
    // The two fields use different scales for a controller: learnedValue keeps the raw 64, while
    // lastReceivedValue is divided by 127, here 32 / 127 = 0.252.
    EXPECT_FLOAT_EQ (entries[0].learnedValue, 64.0f);
    EXPECT_FLOAT_EQ (entries[0].lastReceivedValue, 32.0f / 127.0f);
}

TEST_F (MidiLearn, OnlyTheFirstOfTwinEntriesReceives)
{
    MidiParam p ("Mix", { 0.0f, 1.0f });
    // The two entries differ in controller value alone, which is not part of a message's identity,
    // so they are twins. saveMap accepts both; it does not filter duplicates.
    p.saveMap (MidiMapEntry (MidiMessage::controllerEvent (1, 7, 10), {}));
    p.saveMap (MidiMapEntry (MidiMessage::controllerEvent (1, 7, 20), {}));
    EXPECT_EQ (p.getNumEntries(), 2);

    p.processMidi (midiBuffer ({ MidiMessage::controllerEvent (1, 7, 100) }), {}, p.getValue());
    const auto entries = p.getEntries();
    EXPECT_FLOAT_EQ (entries[0].lastReceivedValue, 100.0f / 127.0f);
    // -1 is the reading of an entry that has received nothing yet. It lies below the values a
    // message can give, so it cannot be mistaken for a received 0.
    EXPECT_FLOAT_EQ (entries[1].lastReceivedValue, -1.0f);
}

TEST_F (MidiLearn, FineEntryMovesInsideTheCoarseStep)
{
    MidiParam p ("Pitch", { 0.0f, 1.0f });
    p.saveMap (MidiMapEntry (MidiMessage::controllerEvent (1, 38, 0), {}));
    p.setFine (MidiMessage::controllerEvent (9, 38, 0), true);   // the channel does not count
    EXPECT_TRUE (p.getEntries()[0].fine);
    // No messages are pumped here, so setFine has to change the entry in memory and the stored
    // tree in the same call.
    EXPECT_TRUE ((bool) p.getSettings().getChildWithName ("Pitch").getChildWithName ("midiMap").getChild (0)["fine"]);

    // The last argument is the value the fine movement starts from. The parameter itself was not
    // set to 0.5, so the result can come from nowhere else.
    p.processMidi (midiBuffer ({ MidiMessage::controllerEvent (1, 38, 127) }), {}, 0.5f);
    const float step = 0.007874016f;
    // The step is 1/127. 0.5 lies 63.5 steps up, so taking off the remainder gives 63/127 =
    // 0.49606, and controller value 127 adds one full step: 64/127 = 0.50394. A controller value
    // of 0 would stay at the lower edge.
    EXPECT_NEAR (p.getPlainValue(), 0.5f - std::fmod (0.5f, step) + step, 1.0e-6f);
}

TEST_F (MidiLearn, HeldModeIgnoresReleaseWhileAnEntrySitsAtTheTop)
{
    MidiParam p ("Hold", { 0.0f, 1.0f });
    // The mode matters when two entries drive one parameter: a 0 from one of them is dropped as
    // long as another still has 1 as its last received value.
    p.setMidiMode (MidiParam::held);
    p.saveMap (MidiMapEntry (MidiMessage::noteOn (1, 60, (juce::uint8) 127), {}));
    p.saveMap (MidiMapEntry (MidiMessage::controllerEvent (1, 64, 0), {}));

    p.processMidi (midiBuffer ({ MidiMessage::noteOn (1, 60, (juce::uint8) 127) }), {}, p.getValue());
    EXPECT_TRUE (p.isHeld());
    // On its own this 0 would pull the parameter down, but the note entry still stands at 1.
    p.processMidi (midiBuffer ({ MidiMessage::controllerEvent (1, 64, 0) }), {}, p.getValue());
    EXPECT_FLOAT_EQ (p.getPlainValue(), 1.0f);   // the key is still down
    // The release sets the note's own entry to 0. No entry is left at the top, so this 0 goes
    // through.
    p.processMidi (midiBuffer ({ MidiMessage::noteOff (1, 60) }), {}, p.getValue());
    EXPECT_FALSE (p.isHeld());
    EXPECT_FLOAT_EQ (p.getPlainValue(), 0.0f);
}

TEST_F (MidiLearn, ClearMapEmptiesMapAndStoredTree)
{
    MidiParam p ("Mix", { 0.0f, 1.0f });
    p.saveMap (MidiMapEntry (MidiMessage::controllerEvent (1, 7, 10), {}));
    // Learning is started so that clearMap has something to cancel; otherwise the isLearning()
    // check below would pass without proving anything.
    p.startLearning();
    p.clearMap();

    EXPECT_FALSE (p.hasMappings());
    EXPECT_FALSE (p.isLearning());
    // An invalid tree also reports 0 children, so this holds whether the midiMap node was emptied
    // or removed.
    EXPECT_EQ (p.getSettings().getChildWithName ("Mix").getChildWithName ("midiMap").getNumChildren(), 0);

    p.processMidi (midiBuffer ({ MidiMessage::controllerEvent (1, 7, 100) }), {}, p.getValue());
    // With the mapping still in place the value would be 100 / 127 = 0.787.
    EXPECT_EQ (p.getPlainValue(), 0.0f);
}

//==============================================================================
TEST_F (MidiLearn, MapLoadsFromTheFixtureUpToTheFirstRepeat)
{
    auto settings = loadFixture();
    ASSERT_TRUE (settings.isValid());

    MidiParam p ("Cutoff", { 0.0f, 1.0f });
    p.loadFromTree (settings);

    EXPECT_TRUE (p.isInverted());
    const auto entries = p.getEntries();
    // ASSERT rather than EXPECT, because the lines below index up to entry 2.
    ASSERT_EQ (entries.size(), 3);   // the repeated controller ends the load
    EXPECT_TRUE (entries[0].message.isController());
    EXPECT_EQ (entries[0].message.getChannel(), 2);
    EXPECT_EQ (entries[0].message.getControllerNumber(), 74);
    EXPECT_EQ (entries[0].message.getControllerValue(), 64);
    EXPECT_TRUE (entries[1].message.isNoteOn());
    EXPECT_EQ (entries[1].message.getVelocity(), 100);
    EXPECT_TRUE (entries[1].fine);
    EXPECT_TRUE (entries[2].message.isProgramChange());
    EXPECT_EQ (entries[2].device, "Keys");

    // Loading the same tree again adds nothing: its first entry already has a twin.
    p.loadFromTree (settings);
    EXPECT_EQ (p.getNumEntries(), 3);

    // The learner now shares the caller's tree: a saved entry goes in first, into that tree.
    p.saveMap (MidiMapEntry (MidiMessage::controllerEvent (1, 1, 5), {}));
    // The name appears twice in a caller's tree: an outer node for the parameter holds an inner
    // one of the same name, and that one holds midiMap.
    const auto stored = settings.getChildWithName ("Cutoff").getChildWithName ("Cutoff").getChildWithName ("midiMap");
    // The tree held 5 entries and now has 6, although 3 were loaded: entries that the load did not
    // take stay in the tree, and saving adds to them instead of rewriting the list.
    EXPECT_EQ (stored.getNumChildren(), 6);
    EXPECT_EQ ((int) stored.getChild (0)["controllerNumber"], 1);
}

TEST_F (MidiLearn, SavedMapReloadsNewestFirstWithEveryField)
{
    juce::ValueTree settings ("settings");

    {
        // The first parameter lives in its own scope and is gone before the tree is read again, so
        // nothing but the tree can carry the map across.
        MidiParam first ("Cutoff", { 0.0f, 1.0f });
        first.loadFromTree (settings);
        first.saveMap (MidiMapEntry (MidiMessage::controllerEvent (2, 74, 90), "Pads"));
        first.saveMap (MidiMapEntry (MidiMessage::noteOn (3, 61, (juce::uint8) 64), {}));
        // Channel 1 and velocity 1 differ from the saved note (channel 3, velocity 64). The kind
        // of message and the number 61 pick the entry, and the controller entry stays coarse.
        first.setFine (MidiMessage::noteOn (1, 61, (juce::uint8) 1), true);
        first.saveToTree (settings);
    }

    // Through text, as the settings file would carry it.
    const auto reread = juce::ValueTree::fromXml (settings.toXmlString());

    MidiParam second ("Cutoff", { 0.0f, 1.0f });
    second.loadFromTree (reread);
    const auto entries = second.getEntries();
    ASSERT_EQ (entries.size(), 2);

    EXPECT_TRUE (entries[0].message.isNoteOn());   // newest first
    EXPECT_EQ (entries[0].message.getChannel(), 3);
    EXPECT_EQ (entries[0].message.getNoteNumber(), 61);
    // A note's learned value is its velocity over 127, here 0.504; the controller below comes back
    // with its raw 90.
    EXPECT_NEAR (entries[0].learnedValue, 64.0f / 127.0f, 1.0e-6f);
    EXPECT_TRUE (entries[0].fine);

    EXPECT_TRUE (entries[1].message.isController());
    EXPECT_EQ (entries[1].device, "Pads");
    EXPECT_EQ (entries[1].message.getChannel(), 2);
    EXPECT_EQ (entries[1].message.getControllerNumber(), 74);
    EXPECT_FLOAT_EQ (entries[1].learnedValue, 90.0f);
    EXPECT_FALSE (entries[1].fine);
}

TEST_F (MidiLearn, MapWithMissingKeysUsesDefaults)
{
    juce::ValueTree settings ("settings");
    juce::ValueTree map ("midiMap");
    // Holds nothing but its type, so the remaining fields have to come from defaults.
    juce::ValueTree bare ("mapEntry");
    bare.setProperty ("type", "Control", nullptr);
    map.appendChild (bare, nullptr);
    // loadFromTree looks for the map two levels down, hence the inner and the outer node with the
    // same name.
    juce::ValueTree inner ("Gain");
    inner.appendChild (map, nullptr);
    juce::ValueTree outer ("Gain");
    outer.appendChild (inner, nullptr);
    settings.appendChild (outer, nullptr);

    MidiParam p ("Gain", { 0.0f, 1.0f });
    p.loadFromTree (settings);
    ASSERT_EQ (p.getNumEntries(), 1);
    // A missing property reads as 0, which suits the controller number. JUCE counts channels from
    // 1 to 16, though, so the channel needs a default of its own.
    const auto e = p.getEntries()[0];
    EXPECT_EQ (e.message.getChannel(), 1);   // a missing channel means channel 1
    EXPECT_EQ (e.message.getControllerNumber(), 0);
    EXPECT_FALSE (p.isInverted());
}

TEST_F (MidiLearn, LearnMenusKeepMappedEntriesInTheirOwnRange)
{
    MidiParam p ("Mix", { 0.0f, 1.0f });
    auto items = p.getLearnMenuItems (false);
    ASSERT_EQ (items.size(), 2);
    EXPECT_EQ (items[0].itemId, MidiLearner::addTriggerItemId);
    EXPECT_EQ (items[0].text, "Add Midi Trigger");
    EXPECT_EQ (items[1].itemId, MidiLearner::clearShortcutsItemId);
    EXPECT_EQ (items[1].text, "Clear Shortcuts");

    // Twelve entries take the entry index up to 11, the same number as the foreign menu id tried
    // further down. The base added to the index keeps the two apart.
    for (int cc = 0; cc < 12; ++cc)
        p.saveMap (MidiMapEntry (MidiMessage::controllerEvent (1, cc, 0), {}));

    items = p.getLearnMenuItems (true);
    // Two fixed items, one section header and twelve entries make 15.
    ASSERT_EQ (items.size(), 2 + 1 + 12);
    EXPECT_EQ (items[2].kind, ParameterMenuItem::Kind::sectionHeader);
    EXPECT_EQ (items[2].text, "Mapped:");
    EXPECT_EQ (items[3].itemId, MidiLearner::mappedEntryItemIdBase + 11);   // last entry first
    EXPECT_EQ (items[3].text, MidiMessage::controllerEvent (1, 11, 0).getDescription());
    EXPECT_EQ (*items[3].colour, 0xff008000u);

    for (int i = 3; i < items.size(); ++i)
    {
        EXPECT_GE (items[i].itemId, MidiLearner::mappedEntryItemIdBase);
        // True means that the id belongs to the learner, not that something changed: the map still
        // has 12 entries afterwards.
        EXPECT_TRUE (p.handleLearnMenuResult (items[i].itemId));   // inert
    }
    EXPECT_EQ (p.getNumEntries(), 12);
    EXPECT_FALSE (p.handleLearnMenuResult (11));   // the slider menu's own ids are not ours

    // The same argument gives another answer further down: with false the click is left alone
    // while idle, but gives learningAgain once learning is under way.
    EXPECT_EQ (p.handleLearnClick (false), MidiLearner::LearnClick::notConsumed);
    EXPECT_EQ (p.handleLearnClick (true), MidiLearner::LearnClick::showMenu);
    EXPECT_TRUE (p.handleLearnMenuResult (MidiLearner::addTriggerItemId));
    EXPECT_TRUE (p.isLearning());
    EXPECT_EQ (p.handleLearnClick (false), MidiLearner::LearnClick::learningAgain);
    EXPECT_TRUE (p.handleLearnMenuResult (MidiLearner::clearShortcutsItemId));
    EXPECT_FALSE (p.hasMappings());
}
