/*
 * Pins down the rules that MIDI learning rests on, without a parameter in between: when two
 * messages count as the same, which value a message carries and how an entry is written to a tree
 * and read back. The last two tests use a MidiLearner directly, first for its naming and then with
 * a small subclass that records the matches processMidi hands it.
 */
#include "params/MidiLearner.h"
#include "support/ScopedHook.h"

#include <gtest/gtest.h>

using juce::MidiMessage;

// Identity is made of the kind of message, the channel and the number. Note-on and note-off count
// as one kind, since otherwise a learned key could not be released.
TEST (MidiMapEntry, MessageIdentityIgnoresValuesAndNoteOnOff)
{
    EXPECT_TRUE (MidiMapEntry::isSameMessage (MidiMessage::noteOn (3, 60, (juce::uint8) 100), MidiMessage::noteOff (3, 60)));
    EXPECT_FALSE (MidiMapEntry::isSameMessage (MidiMessage::noteOn (3, 60, (juce::uint8) 100), MidiMessage::noteOn (4, 60, (juce::uint8) 100)));
    EXPECT_FALSE (MidiMapEntry::isSameMessage (MidiMessage::noteOn (3, 60, (juce::uint8) 100), MidiMessage::noteOn (3, 61, (juce::uint8) 100)));
    EXPECT_TRUE (MidiMapEntry::isSameMessage (MidiMessage::controllerEvent (1, 7, 0), MidiMessage::controllerEvent (1, 7, 127)));
    EXPECT_FALSE (MidiMapEntry::isSameMessage (MidiMessage::controllerEvent (1, 7, 0), MidiMessage::controllerEvent (2, 7, 0)));
    // Channel 1 and number 7 agree here, so the kind of message alone tells them apart.
    EXPECT_FALSE (MidiMapEntry::isSameMessage (MidiMessage::controllerEvent (1, 7, 0), MidiMessage::programChange (1, 7)));
}

TEST (MidiMapEntry, ValuesOfMessages)
{
    EXPECT_FLOAT_EQ (midiMessageToValue (MidiMessage::controllerEvent (1, 7, 127)), 1.0f);
    EXPECT_FLOAT_EQ (midiMessageToValue (MidiMessage::noteOn (1, 60, (juce::uint8) 127)), 1.0f);
    EXPECT_FLOAT_EQ (midiMessageToValue (MidiMessage::noteOn (1, 60, (juce::uint8) 0)), 0.0f);
    // The release velocity of 64 is ignored: a note-off is 0 whatever it carries.
    EXPECT_FLOAT_EQ (midiMessageToValue (MidiMessage::noteOff (1, 60, (juce::uint8) 64)), 0.0f);
    // A program change gives its plain number and is not divided by 127, so callers cannot count
    // on a result between 0 and 1. The pitch wheel below goes past 1 as well.
    EXPECT_FLOAT_EQ (midiMessageToValue (MidiMessage::programChange (1, 12)), 12.0f);
    EXPECT_GT (midiMessageToValue (MidiMessage::pitchWheel (1, 16383)), 1.0f);

    // Given a device argument, even an empty one, the constructor records the controller's raw
    // value.
    EXPECT_FLOAT_EQ (MidiMapEntry (MidiMessage::controllerEvent (1, 7, 100), {}).learnedValue, 100.0f);
    // Without the device argument learnedValue stays 0, although the message carries 3.
    EXPECT_FLOAT_EQ (MidiMapEntry (MidiMessage::controllerEvent (1, 7, 3)).learnedValue, 0.0f);
    // Notes are scaled, unlike controllers: velocity 127 becomes 1.
    EXPECT_FLOAT_EQ (MidiMapEntry (MidiMessage::noteOn (1, 7, (juce::uint8) 127), {}).learnedValue, 1.0f);
}

TEST (MidiMapEntry, TreeFormCarriesEveryKey)
{
    MidiMapEntry cc (MidiMessage::controllerEvent (5, 74, 99), "Pads");
    cc.fine = true;
    const auto t = cc.toTree();

    EXPECT_EQ (t.getType().toString(), "mapEntry");
    EXPECT_EQ (t["device"].toString(), "Pads");
    EXPECT_EQ (t["type"].toString(), "Control");
    EXPECT_EQ ((int) t["channel"], 5);
    EXPECT_EQ ((int) t["number"], 74);
    // Despite its name the key holds the raw 99 for a controller, not 99 / 127. Code that reads it
    // has to look at the type first.
    EXPECT_DOUBLE_EQ ((double) t["midiValueNormalized"], 99.0);
    EXPECT_EQ ((int) t["deviceMode"], 0);
    EXPECT_TRUE ((bool) t["fine"]);
    // The controller number is stored twice, here and under "number". A note has no controller
    // keys, as checked below.
    EXPECT_EQ ((int) t["controllerNumber"], 74);
    EXPECT_EQ ((int) t["controllerValue"], 99);

    const auto back = MidiMapEntry::fromTree (t);
    EXPECT_TRUE (MidiMapEntry::isSameMessage (back.message, cc.message));
    EXPECT_EQ (back.message.getControllerValue(), 99);
    EXPECT_TRUE (back.fine);

    // A note-off is stored as "NoteOn", in keeping with the two being one message. Channel 16 is
    // the highest there is and must survive unchanged.
    const auto note = MidiMapEntry (MidiMessage::noteOff (16, 60), {}).toTree();
    EXPECT_EQ (note["type"].toString(), "NoteOn");
    EXPECT_EQ ((int) note["channel"], 16);
    EXPECT_FALSE (note.hasProperty ("controllerNumber"));

    // An unknown type does not make reading fail. It yields an entry that matches nothing, so
    // callers should ask canMatch().
    juce::ValueTree odd ("mapEntry");
    odd.setProperty ("type", "Sysex", nullptr);
    EXPECT_FALSE (MidiMapEntry::fromTree (odd).canMatch());
}

TEST (MidiLearner, DisplayNameNamesANewLearnerOnce)
{
    MidiLearner learner;
    EXPECT_EQ (learner.getIdentifier().toString(), "none");
    EXPECT_EQ (learner.getDisplayName(), "none");

    // The first name replaces "none" and also sets the identifier, with the space taken out. A
    // later name changes the display name alone.
    learner.setDisplayName ("Filter Cutoff");
    EXPECT_EQ (learner.getIdentifier().toString(), "FilterCutoff");
    learner.setDisplayName ("Other Name");
    EXPECT_EQ (learner.getIdentifier().toString(), "FilterCutoff");
    EXPECT_EQ (learner.getDisplayName(), "Other Name");

    learner.setIdentifier ("...");   // nothing left after filtering: no change
    EXPECT_EQ (learner.getIdentifier().toString(), "FilterCutoff");
}


TEST (MidiLearner, LearnsOnItsOwnAndHandsMatchesToApplyMidiValue)
{
    // Matches arrive through the virtual applyMidiValue, so overriding it is enough to watch them
    // without a parameter.
    struct Recorder : MidiLearner
    {
        void applyMidiValue (float v, double pos) override { values.add (v); positions.add (pos); }
        juce::Array<float> values;
        juce::Array<double> positions;
    };

    const fervor::test::ScopedHook quietNotices (MidiLearner::noticeShower, [] (const juce::String&) {});
    Recorder learner;
    learner.setDisplayName ("Wheel");
    learner.startLearning();

    juce::MidiBuffer block;
    // The first event is learned, the second has the same channel and number and is applied, and
    // the third has number 2 and is passed over.
    block.addEvent (MidiMessage::controllerEvent (1, 1, 5), 0);
    block.addEvent (MidiMessage::controllerEvent (1, 1, 127), 7);
    block.addEvent (MidiMessage::controllerEvent (1, 2, 127), 9);
    learner.processMidi (block, {}, 0.0f);

    ASSERT_EQ (learner.values.size(), 1);   // the learning event itself is not applied
    EXPECT_FLOAT_EQ (learner.values[0], 1.0f);
    // The position is the event's sample offset inside the block, handed on as a double.
    EXPECT_EQ (learner.positions[0], 7.0);
    // The last match was 127, which is 1 after scaling, and that counts as held.
    EXPECT_TRUE (learner.isHeld());
}
