// The synth's MPE instrument keeps its notes in a fixed store but must hear MIDI exactly as the
// framework's instrument does: the same notes added, changed and released, with the same values.

#include "synth/Fervor_MPEInstrument.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace
{
/** Writes every note callback as one line. */
struct NoteLog : juce::MPEInstrument::Listener
{
    // One entry per callback in the order they arrived. Tests compare two logs index by index, or
    // clear the log to look at a single step.
    std::vector<std::string> lines;

    // MPE values are written as 14-bit integers, so two logs match only if those agree exactly;
    // the total bend is compared to four decimals. Other tests match the start of a line, such as
    // "release ch1 n0 ", so the order and spacing of the first fields matter to them. The note ID
    // is part of the line, so the store has to number its notes as the framework does.
    void log (const char* what, juce::MPENote n)
    {
        lines.push_back (juce::String::formatted ("%s ch%d n%d id%d vel%d pb%d pr%d tb%d key%d off%d tot%.4f", what,
                                                  (int) n.midiChannel, (int) n.initialNote, (int) n.noteID,
                                                  n.noteOnVelocity.as14BitInt(), n.pitchbend.as14BitInt(),
                                                  n.pressure.as14BitInt(), n.timbre.as14BitInt(), (int) n.keyState,
                                                  n.noteOffVelocity.as14BitInt(), (double) n.totalPitchbendInSemitones)
                             .toStdString());
    }

    void noteAdded (juce::MPENote n) override             { log ("add", n); }
    void notePressureChanged (juce::MPENote n) override   { log ("pressure", n); }
    void notePitchbendChanged (juce::MPENote n) override  { log ("bend", n); }
    void noteTimbreChanged (juce::MPENote n) override     { log ("timbre", n); }
    void noteKeyStateChanged (juce::MPENote n) override   { log ("key", n); }
    void noteReleased (juce::MPENote n) override          { log ("release", n); }
};

/** The framework's instrument and ours side by side, fed the same messages. */
struct TwinInstruments
{
    juce::MPEInstrument reference;
    Fervor_MPEInstrument store;
    // Separate logs, so it doesn't matter that the reference hears each message before the store
    // does.
    NoteLog referenceLog, storeLog;

    TwinInstruments()
    {
        reference.addListener (&referenceLog);
        store.setNoteListener (&storeLog);
    }

    // The two instruments are passed as different types, so callers give the same generic lambda
    // twice, once for each. Any setting applied to one side alone would make the logs drift apart.
    void both (const std::function<void (juce::MPEInstrument&)>& onReference,
               const std::function<void (Fervor_MPEInstrument&)>& onStore)
    {
        onReference (reference);
        onStore (store);
    }

    void send (const juce::MidiMessage& m)
    {
        reference.processNextMidiEvent (m);
        store.processNextMidiEvent (m);
    }
};

// The lower zone has channel 1 as master and 2 to 8 as members, the upper zone has 16 as master
// and 10 to 15 as members. Channel 9 belongs to neither, so the random stream also covers messages
// outside every zone. Seven and six members fit together in the fourteen available, so neither
// zone shrinks the other. The last two arguments are the per-note and the master bend range in
// semitones.
juce::MPEZoneLayout twoZones()
{
    juce::MPEZoneLayout layout;
    layout.setLowerZone (7, 48, 2);
    layout.setUpperZone (6, 24, 12);
    return layout;
}

/** A random stream over every message the instrument reacts to, on few keys so notes collide. */
juce::MidiMessage randomMessage (juce::Random& r)
{
    // Channels run from 1 to 16 and keys from 60 to 65, which leaves only 96 combinations.
    const auto channel = 1 + r.nextInt (16);
    const auto key = 60 + r.nextInt (6);

    switch (r.nextInt (14))
    {
        // The velocity can come out as 0, which MIDI treats as a note-off.
        case 0: case 1: case 2:  return juce::MidiMessage::noteOn (channel, key, (juce::uint8) r.nextInt (128));
        case 3: case 4:          return juce::MidiMessage::noteOff (channel, key, (juce::uint8) r.nextInt (128));
        case 5: case 6:          return juce::MidiMessage::pitchWheel (channel, r.nextInt (16384));
        case 7:                  return juce::MidiMessage::channelPressureChange (channel, r.nextInt (128));
        case 8:                  return juce::MidiMessage::controllerEvent (channel, r.nextBool() ? 70 : 74, r.nextInt (128));
        // These carry the low seven bits for controllers 70 and 74 above, so the stream also
        // exercises values finer than 7 bits.
        case 9:                  return juce::MidiMessage::controllerEvent (channel, r.nextBool() ? 102 : 106, r.nextInt (128));
        // Sustain and sostenuto pedals, fully down or up, so that notes pass through the sustained
        // key states as well.
        case 10:                 return juce::MidiMessage::controllerEvent (channel, r.nextBool() ? 64 : 66, r.nextBool() ? 127 : 0);
        case 11:                 return juce::MidiMessage::aftertouchChange (channel, key, r.nextInt (128));
        // Reset-all-controllers and all-notes-off come up in about one message of 112 (1/14 times
        // 1/8). If they were frequent, notes would seldom pile up long enough to collide.
        case 12:                 return r.nextInt (8) == 0 ? juce::MidiMessage::controllerEvent (channel, r.nextBool() ? 121 : 123, 0)
                                                           : juce::MidiMessage::noteOn (channel, key, (juce::uint8) 0);
        default:                 return juce::MidiMessage::noteOff (channel, key);
    }
}

struct StreamCase
{
    // Becomes the suffix of the test's name, so it must be unique and hold only characters
    // GoogleTest accepts there.
    const char* name;
    bool legacy;
    // Applied to pitch bend, pressure and timbre alike.
    juce::MPEInstrument::TrackingMode tracking;
};

class MpeNoteStoreStream : public ::testing::TestWithParam<StreamCase> {};
} // namespace

// Both instruments get the same layout and tracking modes before the first message. Note counts
// are compared after each message, which pins a difference to where it first shows, and the
// complete callback logs are compared at the end.
TEST_P (MpeNoteStoreStream, HearsMidiAsTheFrameworkDoes)
{
    const auto& c = GetParam();
    TwinInstruments twins;

    if (c.legacy)
        twins.both ([] (auto& i) { i.enableLegacyMode (5, { 1, 17 }); },
                    [] (auto& i) { i.enableLegacyMode (5, { 1, 17 }); });
    else
        twins.both ([] (auto& i) { i.setZoneLayout (twoZones()); }, [] (auto& i) { i.setZoneLayout (twoZones()); });

    twins.both ([&] (auto& i) { i.setPitchbendTrackingMode (c.tracking); i.setPressureTrackingMode (c.tracking); i.setTimbreTrackingMode (c.tracking); },
                [&] (auto& i) { i.setPitchbendTrackingMode (c.tracking); i.setPressureTrackingMode (c.tracking); i.setTimbreTrackingMode (c.tracking); });

    // A fixed seed repeats the same stream on each run and in each mode, so a reported message
    // number can be reproduced.
    juce::Random random (1234);

    for (int i = 0; i < 6000; ++i)
    {
        twins.send (randomMessage (random));
        ASSERT_EQ (twins.store.getNumPlayingNotes(), twins.reference.getNumPlayingNotes()) << "after message " << i;
    }

    // MPENote's equality looks at the note ID only, so this checks which notes are left and in
    // what order. Their values are compared through the logs.
    for (int i = 0; i < twins.reference.getNumPlayingNotes(); ++i)
        EXPECT_EQ (twins.store.getNote (i), twins.reference.getNote (i));

    // Done before the logs are compared, so the closing release callbacks and their order are
    // compared too.
    twins.both ([] (auto& i) { i.releaseAllNotes(); }, [] (auto& i) { i.releaseAllNotes(); });
    EXPECT_EQ (twins.store.getNumPlayingNotes(), 0);

    // The sizes must agree first, because the loop indexes the store's log by the reference's
    // length.
    ASSERT_EQ (twins.storeLog.lines.size(), twins.referenceLog.lines.size());
    for (size_t i = 0; i < twins.referenceLog.lines.size(); ++i)
        ASSERT_EQ (twins.storeLog.lines[i], twins.referenceLog.lines[i]) << "callback " << i;

    // Two nearly empty logs would also match, so the stream has to have produced plenty of
    // callbacks.
    EXPECT_GT (twins.referenceLog.lines.size(), 1000u);
}

INSTANTIATE_TEST_SUITE_P (Modes, MpeNoteStoreStream,
                          ::testing::Values (StreamCase { "MpeLastNote", false, juce::MPEInstrument::lastNotePlayedOnChannel },
                                             StreamCase { "MpeLowest", false, juce::MPEInstrument::lowestNoteOnChannel },
                                             StreamCase { "MpeHighest", false, juce::MPEInstrument::highestNoteOnChannel },
                                             StreamCase { "MpeAllNotes", false, juce::MPEInstrument::allNotesOnChannel },
                                             StreamCase { "LegacyLastNote", true, juce::MPEInstrument::lastNotePlayedOnChannel },
                                             StreamCase { "LegacyAllNotes", true, juce::MPEInstrument::allNotesOnChannel }),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (MpeNoteStore, LayoutChangesReleaseEveryNote)
{
    const std::vector<std::pair<const char*, std::function<void (Fervor_MPEInstrument&)>>> changes {
        { "zone layout", [] (auto& i) { i.setZoneLayout (twoZones()); } },
        { "legacy mode", [] (auto& i) { i.enableLegacyMode (2, { 1, 17 }); } },
        { "legacy range", [] (auto& i) { i.enableLegacyMode (2, { 1, 17 }); i.setLegacyModeChannelRange ({ 1, 9 }); } },
        { "legacy bend range", [] (auto& i) { i.enableLegacyMode (2, { 1, 17 }); i.setLegacyModePitchbendRange (7); } },
    };

    for (const auto& [name, change] : changes)
    {
        SCOPED_TRACE (name);
        Fervor_MPEInstrument instrument;
        NoteLog log;
        instrument.setNoteListener (&log);
        // A lower zone with 15 members takes channels 2 to 16, so the five notes below, on
        // channels 2 to 6, each get a member channel of their own.
        instrument.setZoneLayout (juce::MPEZoneLayout (juce::MPEZone (juce::MPEZone::Type::lower, 15)));

        for (int n = 0; n < 5; ++n)
            instrument.processNextMidiEvent (juce::MidiMessage::noteOn (2 + n, 60 + n, (juce::uint8) 100));

        ASSERT_EQ (instrument.getNumPlayingNotes(), 5);
        // Drops the lines of the five note-ons, leaving only what the change itself causes.
        log.lines.clear();

        change (instrument);
        EXPECT_EQ (instrument.getNumPlayingNotes(), 0);
        // rfind with position 0 tests whether the line starts with the word. Exactly five means no
        // note vanished without a callback and none was released twice.
        EXPECT_EQ (std::count_if (log.lines.begin(), log.lines.end(), [] (auto& l) { return l.rfind ("release", 0) == 0; }), 5);
    }
}

TEST (MpeNoteStore, AFullStoreReleasesItsOldestNote)
{
    Fervor_MPEInstrument instrument;
    NoteLog log;
    instrument.setNoteListener (&log);
    instrument.enableLegacyMode (2, { 1, 17 });

    // Gives each note its own channel and key: n = 127 is channel 1 key 127, n = 128 is channel 2
    // key 0. Channel 3 key 10, used below, would be n = 266, so it is a new note as long as
    // maxNotes is no more than that.
    for (int n = 0; n < Fervor_MPEInstrument::maxNotes; ++n)
        instrument.noteOn (1 + n / 128, n % 128, juce::MPEValue::from7BitInt (100));

    ASSERT_EQ (instrument.getNumPlayingNotes(), Fervor_MPEInstrument::maxNotes);
    log.lines.clear();

    instrument.noteOn (3, 10, juce::MPEValue::from7BitInt (100));

    EXPECT_EQ (instrument.getNumPlayingNotes(), Fervor_MPEInstrument::maxNotes);
    // Exactly two callbacks, the release before the add, so a listener can free the old note's
    // voice before it needs one for the new note.
    ASSERT_EQ (log.lines.size(), 2u);
    EXPECT_EQ (log.lines[0].rfind ("release ch1 n0 ", 0), 0u) << "the oldest note goes, and its voice is told";
    // The space after n10 keeps keys such as 100 from matching.
    EXPECT_EQ (log.lines[1].rfind ("add ch3 n10 ", 0), 0u);
    // The note added second, key 1, has moved up to index 0. The lookup by channel and key then
    // confirms that the first one is gone.
    EXPECT_EQ (instrument.getNote (0).initialNote, 1);
    EXPECT_FALSE (instrument.getNote (1, 0).isValid());
}
