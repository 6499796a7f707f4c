/*
 * Keeps the list of sounding notes for MPE and legacy channel modes and reports changes to one
 * listener. MIDI enters through the base class, which calls the handlers here; they edit the note
 * array under a lock and then tell the listener. Notes stay in order of arrival, which decides
 * both which one is dropped when the array is full and which counts as last played. The latest
 * bend, pressure and timbre of each channel are remembered to start new notes. In mono a second
 * list of held keys lets releasing the newest key bring back the one before.
 */
#include "synth/Fervor_MPEInstrument.h"

#include <algorithm>

namespace
{
// A note held by the pedal alone, in the sustained state, does not count as down.
bool isKeyDown (const juce::MPENote& note) noexcept
{
    return note.keyState == juce::MPENote::keyDown || note.keyState == juce::MPENote::keyDownAndSustained;
}

bool isValidChannel (int midiChannel) noexcept   { return midiChannel >= 1 && midiChannel <= 16; }
} // namespace

Fervor_MPEInstrument::Fervor_MPEInstrument()
{
    // Each dimension points at the MPENote member it controls, so the same update code serves
    // bend, pressure and timbre.
    pitchbendDimension.value = &juce::MPENote::pitchbend;
    pressureDimension.value  = &juce::MPENote::pressure;
    timbreDimension.value    = &juce::MPENote::timbre;

    // Pressure rests at 0, the other dimensions at the centre.
    pressureDimension.lastValueReceivedOnChannel.fill (juce::MPEValue::minValue());
    pitchbendDimension.lastValueReceivedOnChannel.fill (juce::MPEValue::centreValue());
    timbreDimension.lastValueReceivedOnChannel.fill (juce::MPEValue::centreValue());
}

// Maps 7 bits to 14 in two straight pieces so that 64 lands on the centre, 8192, and 127 on the
// top, 16383. For example, 100 gives 8192 + 36 * 8191 / 63 = 12872, with the fraction dropped.
int Fervor_MPEInstrument::velocity14BitFrom7Bit (int m) noexcept
{
    m = juce::jlimit (0, 127, m);
    return m <= 64 ? m * 128 : 8192 + (int) ((m - 64) * 8191 / 63);
}

void Fervor_MPEInstrument::setNoteListener (juce::MPEInstrument::Listener* listener) noexcept
{
    const juce::ScopedLock sl (lock);
    noteListener = listener;
}

//==============================================================================
void Fervor_MPEInstrument::processNextMidiEvent (const juce::MidiMessage& message)
{
    // The framework keeps the zone layout and the 14-bit LSBs and calls the virtual handlers
    // below; its own note list stays empty, so its controller reset touches nothing.
    juce::MPEInstrument::processNextMidiEvent (message);

    // Both messages end the notes concerned. The channel decides which: one channel in legacy
    // mode, a whole zone in MPE mode.
    if (! message.isNoteOnOrOff() && (message.isResetAllControllers() || message.isAllNotesOff()))
        resetControllers (message.getChannel());
}

void Fervor_MPEInstrument::resetControllers (int midiChannel)
{
    // In MPE mode "reset all controllers" is per zone and comes on the master channel; in legacy
    // mode it is per MIDI channel within the channel range used.
    const juce::ScopedLock sl (lock);

    if (isLegacyModeEnabled() && getLegacyModeChannelRange().contains (midiChannel))
    {
        // Runs backwards because releaseNoteAt closes the gap: removing index 2 moves index 3 down
        // to 2, and that note has already been looked at.
        for (int i = numNotes; --i >= 0;)
            if (notes[(size_t) i].midiChannel == midiChannel)
                releaseNoteAt (i);
    }
    else if (isMasterChannel (midiChannel))
    {
        const auto layout = getZoneLayout();
        // The lower zone's master is channel 1; the only other master channel is 16, which belongs
        // to the upper zone.
        const auto zone = midiChannel == 1 ? layout.getLowerZone() : layout.getUpperZone();

        for (int i = numNotes; --i >= 0;)
            if (zone.isUsing (notes[(size_t) i].midiChannel))
                releaseNoteAt (i);
    }
}

//==============================================================================
void Fervor_MPEInstrument::noteOn (int midiChannel, int midiNoteNumber, juce::MPEValue velocity)
{
    // The note sounds in either mode; the lines after it only record the key for mono.
    startNote (midiChannel, midiNoteNumber, velocity);

    if (poly)
        return;

    // A key already in the list keeps its place and its first velocity.
    for (int i = 0; i < numHeldNotes; ++i)
        if (heldNotes[(size_t) i].first == midiNoteNumber)
            return;

    // When the list is full the key still sounds but cannot be returned to later. Velocity is kept
    // as 0..1.
    if (numHeldNotes < (int) heldNotes.size())
        heldNotes[(size_t) numHeldNotes++] = { midiNoteNumber, (float) velocity.as14BitInt() / 16383.0f };
}

void Fervor_MPEInstrument::noteOff (int midiChannel, int midiNoteNumber, juce::MPEValue velocity)
{
    // The note ends first, so the previous key can then start on a list that no longer holds this
    // one.
    stopNote (midiChannel, midiNoteNumber, velocity);

    if (poly)
        return;

    for (int i = numHeldNotes; --i >= 0;)
    {
        if (heldNotes[(size_t) i].first != midiNoteNumber)
            continue;

        // Only the newest key decides what mono plays. With C held, then E, releasing C just takes
        // it off the list and E sounds on.
        const bool wasNewest = i == numHeldNotes - 1;

        // Closes the gap while keeping the order of pressing, so the last entry remains the newest
        // key.
        for (int j = i; j < numHeldNotes - 1; ++j)
            heldNotes[(size_t) j] = heldNotes[(size_t) j + 1];

        --numHeldNotes;

        if (! wasNewest)
            return;

        if (numHeldNotes == 0)
        {
            // With no key left, anything still in the note array is ended as well.
            releaseAllNotes();
            return;
        }

        const auto previous = heldNotes[(size_t) numHeldNotes - 1];
        // The stored velocity passes through 7 bits and loses its fraction: 0.5 becomes 63, then
        // 63 * 128 = 8064. Full velocity comes back as 16383.
        const auto m = (int) (previous.second * 127.0f);
        // The returning key may still be in the note array; startNote then releases that entry and
        // starts it afresh, so the listener hears a release followed by a new note.
        startNote (midiChannel, previous.first, juce::MPEValue::from14BitInt (velocity14BitFrom7Bit (m)));
        return;
    }
}

void Fervor_MPEInstrument::startNote (int midiChannel, int midiNoteNumber, juce::MPEValue velocity)
{
    // The channel is checked before it is used, less one, as an array index below.
    if (! isValidChannel (midiChannel) || ! isUsingChannel (midiChannel))
        return;

    juce::MPENote newNote (midiChannel,
                           midiNoteNumber,
                           velocity,
                           getInitialValueForNewNote (midiChannel, pitchbendDimension),
                           getInitialValueForNewNote (midiChannel, pressureDimension),
                           getInitialValueForNewNote (midiChannel, timbreDimension),
                           isMemberChannelSustained[(size_t) midiChannel - 1] ? juce::MPENote::keyDownAndSustained
                                                                              : juce::MPENote::keyDown);

    const juce::ScopedLock sl (lock);
    // The total bend has to be ready before the note is stored and announced, because the listener
    // is handed this same note.
    updateNoteTotalPitchbend (newNote);

    // A second note-on for a key already sounding retriggers it.
    const auto existing = indexOf (midiChannel, midiNoteNumber);
    // This keeps each pair of channel and key in the array at most once, which indexOf relies on.
    if (existing >= 0)
        releaseNoteAt (existing);

    addNote (newNote);
    tellListener ([&] (auto& l) { l.noteAdded (newNote); });
}

void Fervor_MPEInstrument::stopNote (int midiChannel, int midiNoteNumber, juce::MPEValue velocity)
{
    const juce::ScopedLock sl (lock);

    if (numNotes == 0 || ! isValidChannel (midiChannel) || ! isUsingChannel (midiChannel))
        return;

    const auto index = indexOf (midiChannel, midiNoteNumber);
    if (index < 0)
        return;

    auto& note = notes[(size_t) index];
    // The state changes before the check below, which looks for keys still down: the key just
    // lifted must not count. With the pedal down the note lives on as sustained.
    note.keyState = note.keyState == juce::MPENote::keyDownAndSustained ? juce::MPENote::sustained
                                                                        : juce::MPENote::off;
    note.noteOffVelocity = velocity;

    // With no key left down on the channel (MPE mode) its dimensions start afresh.
    if (! isLegacyModeEnabled() && getLastNotePlayedPtr (midiChannel) == nullptr)
    {
        const auto c = (size_t) midiChannel - 1;
        pressureDimension.lastValueReceivedOnChannel[c]  = juce::MPEValue::minValue();
        pitchbendDimension.lastValueReceivedOnChannel[c] = juce::MPEValue::centreValue();
        timbreDimension.lastValueReceivedOnChannel[c]    = juce::MPEValue::centreValue();
    }

    if (note.keyState == juce::MPENote::off)
    {
        // Copied out because removeNote shifts the array, after which the reference would show a
        // different note.
        const auto released = note;
        removeNote (index);
        tellListener ([&] (auto& l) { l.noteReleased (released); });
    }
    else
    {
        tellListener ([&] (auto& l) { l.noteKeyStateChanged (note); });
    }
}

//==============================================================================
void Fervor_MPEInstrument::addNote (const juce::MPENote& note)
{
    // Full: the oldest note makes room, released so that no voice keeps playing it.
    if (numNotes == maxNotes)
        releaseNoteAt (0);

    // Appending keeps the array in order of arrival, so index 0 is the oldest note and the last
    // entry the newest.
    notes[(size_t) numNotes++] = note;
}

// Closes the gap without changing the order: removing index 1 from A, B, C leaves A, C. The freed
// slot at the end returns to a default note.
void Fervor_MPEInstrument::removeNote (int index) noexcept
{
    for (int i = index; i < numNotes - 1; ++i)
        notes[(size_t) i] = notes[(size_t) i + 1];

    notes[(size_t) --numNotes] = {};
}

// Ends a note that had no note-off of its own. The callers here hold the lock and pass an index
// below numNotes.
void Fervor_MPEInstrument::releaseNoteAt (int index)
{
    // Taken as a copy, since its slot is overwritten before the listener is told.
    auto released = notes[(size_t) index];
    released.keyState = juce::MPENote::off;
    released.noteOffVelocity = juce::MPEValue::from7BitInt (64); // a reasonable number
    removeNote (index);
    tellListener ([&] (auto& l) { l.noteReleased (released); });
}

void Fervor_MPEInstrument::releaseAllNotes()
{
    {
        const juce::ScopedLock sl (lock);

        // Going from the end means no remaining note has to be moved.
        while (numNotes > 0)
            releaseNoteAt (numNotes - 1);
    }

    // Called once the scope above has given up the lock, so this lock is not held by this method
    // during the base class's own release.
    juce::MPEInstrument::releaseAllNotes();
}

int Fervor_MPEInstrument::getNumPlayingNotes() const noexcept
{
    return numNotes;
}

juce::MPENote Fervor_MPEInstrument::getNote (int index) const noexcept
{
    const juce::ScopedLock sl (lock);
    // An index that is negative or past the last note gives a default MPENote, so a caller may ask
    // after the count has shrunk.
    return juce::isPositiveAndBelow (index, numNotes) ? notes[(size_t) index] : juce::MPENote();
}

// Takes all notes under one lock, so they belong to the same moment, unlike repeated getNote
// calls. Entries beyond the returned count keep whatever the destination held.
int Fervor_MPEInstrument::copyNotes (std::array<juce::MPENote, (size_t) maxNotes>& destination) const noexcept
{
    const juce::ScopedLock sl (lock);
    std::copy (notes.begin(), notes.begin() + numNotes, destination.begin());
    return numNotes;
}

juce::MPENote Fervor_MPEInstrument::getNote (int midiChannel, int midiNoteNumber) const noexcept
{
    const juce::ScopedLock sl (lock);
    const auto index = indexOf (midiChannel, midiNoteNumber);
    // A default MPENote means that the key is not sounding on that channel.
    return index >= 0 ? notes[(size_t) index] : juce::MPENote();
}

//==============================================================================
void Fervor_MPEInstrument::setZoneLayout (juce::MPEZoneLayout newLayout)
{
    // Notes are ended while their channels still belong to the old zones; otherwise some could be
    // left in no zone, where pedals and master messages would not reach them.
    releaseAllNotes();
    juce::MPEInstrument::setZoneLayout (newLayout);
}

void Fervor_MPEInstrument::enableLegacyMode (int pitchbendRange, juce::Range<int> channelRange)
{
    // When legacy mode is already on, both arguments are ignored; range and channels then have to
    // be set through their own setters.
    if (isLegacyModeEnabled())
        return;

    releaseAllNotes();
    juce::MPEInstrument::enableLegacyMode (pitchbendRange, channelRange);
}

void Fervor_MPEInstrument::setLegacyModeChannelRange (juce::Range<int> channelRange)
{
    // A note on a channel outside the new range could no longer be reached by its note-off, so all
    // of them end first.
    releaseAllNotes();
    juce::MPEInstrument::setLegacyModeChannelRange (channelRange);
}

void Fervor_MPEInstrument::setLegacyModePitchbendRange (int pitchbendRange)
{
    // A note's total bend is worked out when it starts or is bent, so a sounding note would keep a
    // total from the old range.
    releaseAllNotes();
    juce::MPEInstrument::setLegacyModePitchbendRange (pitchbendRange);
}

void Fervor_MPEInstrument::setPressureTrackingMode (TrackingMode modeToUse)
{
    // Kept in two places: updateDimension reads this copy, while the base class keeps its own. The
    // three setters follow the same pattern.
    pressureDimension.trackingMode = modeToUse;
    juce::MPEInstrument::setPressureTrackingMode (modeToUse);
}

void Fervor_MPEInstrument::setPitchbendTrackingMode (TrackingMode modeToUse)
{
    pitchbendDimension.trackingMode = modeToUse;
    juce::MPEInstrument::setPitchbendTrackingMode (modeToUse);
}

void Fervor_MPEInstrument::setTimbreTrackingMode (TrackingMode modeToUse)
{
    timbreDimension.trackingMode = modeToUse;
    juce::MPEInstrument::setTimbreTrackingMode (modeToUse);
}

//==============================================================================
void Fervor_MPEInstrument::pitchbend (int midiChannel, juce::MPEValue value)
{
    // updateDimension takes no lock itself, so this handler and the next two hold it for the whole
    // update, listener calls included.
    const juce::ScopedLock sl (lock);
    updateDimension (midiChannel, pitchbendDimension, value);
}

void Fervor_MPEInstrument::pressure (int midiChannel, juce::MPEValue value)
{
    const juce::ScopedLock sl (lock);
    updateDimension (midiChannel, pressureDimension, value);
}

void Fervor_MPEInstrument::timbre (int midiChannel, juce::MPEValue value)
{
    const juce::ScopedLock sl (lock);
    updateDimension (midiChannel, timbreDimension, value);
}

void Fervor_MPEInstrument::polyAftertouch (int midiChannel, int midiNoteNumber, juce::MPEValue value)
{
    const juce::ScopedLock sl (lock);

    // Changes the pressure of the one key alone. The channel's remembered pressure stays as it
    // was, so the next note does not start from this value.
    for (int i = numNotes; --i >= 0;)
    {
        auto& note = notes[(size_t) i];

        if (note.midiChannel == midiChannel && note.initialNote == midiNoteNumber
            && pressureDimension.getValue (note) != value)
        {
            pressureDimension.getValue (note) = value;
            callListenerDimensionChanged (note, pressureDimension);
        }
    }
}

void Fervor_MPEInstrument::sustainPedal (int midiChannel, bool isDown)
{
    const juce::ScopedLock sl (lock);
    // Sustain and sostenuto share one routine; the flag only decides whether the pedal also
    // applies to notes that start later.
    handleSustainOrSostenuto (midiChannel, isDown, false);
}

void Fervor_MPEInstrument::sostenutoPedal (int midiChannel, bool isDown)
{
    const juce::ScopedLock sl (lock);
    handleSustainOrSostenuto (midiChannel, isDown, true);
}

void Fervor_MPEInstrument::handleSustainOrSostenuto (int midiChannel, bool isDown, bool isSostenuto)
{
    // In MPE mode the pedals are per zone and come on the master channel; in legacy mode they are
    // per MIDI channel within the channel range used.
    const bool legacy = isLegacyModeEnabled();

    // An ordinary member channel is ignored in MPE mode, as is a channel outside the range in
    // legacy mode.
    if (! isValidChannel (midiChannel)
        || (legacy ? ! getLegacyModeChannelRange().contains (midiChannel) : ! isMasterChannel (midiChannel)))
        return;

    const auto layout = getZoneLayout();
    const auto zone = midiChannel == 1 ? layout.getLowerZone() : layout.getUpperZone();

    // Backwards, since a note may be removed at i and the ones after it, which then shift, are
    // already done.
    for (int i = numNotes; --i >= 0;)
    {
        auto& note = notes[(size_t) i];

        if (! (legacy ? note.midiChannel == midiChannel : zone.isUsing (note.midiChannel)))
            continue;

        // Pedal down marks held keys as also sustained. Pedal up ends notes whose key has gone and
        // returns the others to plain keyDown. For example, press, pedal down, lift the key, pedal
        // up runs keyDown, keyDownAndSustained, sustained, off.
        if (note.keyState == juce::MPENote::keyDown && isDown)
            note.keyState = juce::MPENote::keyDownAndSustained;
        else if (note.keyState == juce::MPENote::sustained && ! isDown)
            note.keyState = juce::MPENote::off;
        else if (note.keyState == juce::MPENote::keyDownAndSustained && ! isDown)
            note.keyState = juce::MPENote::keyDown;

        if (note.keyState == juce::MPENote::off)
        {
            // The listener gets a copy because the slot is reused by the removal.
            const auto released = note;
            removeNote (i);
            tellListener ([&] (auto& l) { l.noteReleased (released); });
        }
        else
        {
            tellListener ([&] (auto& l) { l.noteKeyStateChanged (note); });
        }
    }

    // Sostenuto holds only the notes already sounding, so nothing is remembered for later ones.
    if (isSostenuto)
        return;

    // startNote reads this flag, so a key pressed while the pedal is down begins as
    // keyDownAndSustained.
    isMemberChannelSustained[(size_t) midiChannel - 1] = isDown;

    if (legacy)
        return;

    if (zone.isLowerZone())
    {
        // The lower zone's members count up from channel 2 and the upper zone's count down from
        // 15, hence two loops. Five upper members are channels 15 down to 11.
        for (int c = zone.getFirstMemberChannel(); c <= zone.getLastMemberChannel(); ++c)
            isMemberChannelSustained[(size_t) c - 1] = isDown;
    }
    else
    {
        for (int c = zone.getFirstMemberChannel(); c >= zone.getLastMemberChannel(); --c)
            isMemberChannelSustained[(size_t) c - 1] = isDown;
    }
}

//==============================================================================
juce::MPEValue Fervor_MPEInstrument::getInitialValueForNewNote (int midiChannel, const Dimension& dimension) const
{
    // With another key down on the same channel in MPE mode, the channel's values belong to that
    // note, so the new one starts at rest: pressure at the minimum, bend and timbre at the centre.
    if (! isLegacyModeEnabled() && getLastNotePlayedPtr (midiChannel) != nullptr)
        return &dimension == &pressureDimension ? juce::MPEValue::minValue() : juce::MPEValue::centreValue();

    // Otherwise the note starts from the channel's last values, so a bend sent just before the
    // note-on is heard from its first sample.
    return dimension.lastValueReceivedOnChannel[(size_t) midiChannel - 1];
}

void Fervor_MPEInstrument::updateDimension (int midiChannel, Dimension& dimension, juce::MPEValue value)
{
    if (! isValidChannel (midiChannel))
        return;

    // Stored even when nothing sounds, since the next note may start from it. It must also come
    // before the master update, because updateNoteTotalPitchbend reads the master bend from here.
    dimension.lastValueReceivedOnChannel[(size_t) midiChannel - 1] = value;

    if (numNotes == 0)
        return;

    if (isMemberChannel (midiChannel))
    {
        // Either every note on the channel follows, or the single one that the tracking mode
        // picks, if there is one.
        if (dimension.trackingMode == allNotesOnChannel)
        {
            for (int i = numNotes; --i >= 0;)
            {
                auto& note = notes[(size_t) i];

                if (note.midiChannel == midiChannel)
                    updateDimensionForNote (note, dimension, value);
            }
        }
        else if (auto* note = getNotePtr (midiChannel, dimension.trackingMode))
        {
            updateDimensionForNote (*note, dimension, value);
        }
    }
    else if (isMasterChannel (midiChannel))
    {
        updateDimensionMaster (midiChannel == 1, dimension, value);
    }
}

void Fervor_MPEInstrument::updateDimensionMaster (bool isLowerZone, Dimension& dimension, juce::MPEValue value)
{
    const auto layout = getZoneLayout();
    const auto zone = isLowerZone ? layout.getLowerZone() : layout.getUpperZone();

    // Without an active zone there are no notes for a master message to move.
    if (! zone.isActive())
        return;

    for (int i = numNotes; --i >= 0;)
    {
        auto& note = notes[(size_t) i];

        if (! zone.isUsing (note.midiChannel))
            continue;

        if (&dimension == &pitchbendDimension)
        {
            // The master bend leaves the note's own bend alone and moves its total.
            updateNoteTotalPitchbend (note);
            // The listener is told for every note in the zone, as a master bend is not compared
            // with its former value.
            tellListener ([&] (auto& l) { l.notePitchbendChanged (note); });
        }
        else if (dimension.getValue (note) != value)
        {
            // Master pressure and timbre overwrite the note's own value, unlike the bend, which is
            // added on top.
            dimension.getValue (note) = value;
            callListenerDimensionChanged (note, dimension);
        }
    }
}

void Fervor_MPEInstrument::updateDimensionForNote (juce::MPENote& note, Dimension& dimension, juce::MPEValue value)
{
    // A repeated value causes no listener call.
    if (dimension.getValue (note) == value)
        return;

    dimension.getValue (note) = value;

    // The total is brought up to date before the listener hears of the bend, so it never reads the
    // old pitch.
    if (&dimension == &pitchbendDimension)
        updateNoteTotalPitchbend (note);

    callListenerDimensionChanged (note, dimension);
}

// Tells the dimensions apart by address, so it must be given one of this object's three members
// and not a copy.
void Fervor_MPEInstrument::callListenerDimensionChanged (const juce::MPENote& note, const Dimension& dimension)
{
    if (&dimension == &pressureDimension)
        tellListener ([&] (auto& l) { l.notePressureChanged (note); });
    else if (&dimension == &timbreDimension)
        tellListener ([&] (auto& l) { l.noteTimbreChanged (note); });
    else if (&dimension == &pitchbendDimension)
        tellListener ([&] (auto& l) { l.notePitchbendChanged (note); });
}

void Fervor_MPEInstrument::updateNoteTotalPitchbend (juce::MPENote& note) const
{
    if (isLegacyModeEnabled())
    {
        // Legacy mode has one range for all channels: with a range of 2, a bend halfway up gives
        // 0.5 * 2 = 1 semitone.
        note.totalPitchbendInSemitones = note.pitchbend.asSignedFloat() * (float) getLegacyModePitchbendRange();
        return;
    }

    const auto layout = getZoneLayout();
    auto zone = layout.getLowerZone();

    // The lower zone is tried first, and the upper one only if the lower is inactive or does not
    // use the note's channel.
    if (! zone.isActive() || ! zone.isUsing (note.midiChannel))
    {
        const auto upperZone = layout.getUpperZone();

        if (! (upperZone.isActive() && upperZone.isUsing (note.midiChannel)))
            return; // the note belongs to no zone

        zone = upperZone;
    }

    auto notePitchbendInSemitones = 0.0f;

    // A note played on the master channel has no bend of its own here, so only the master part
    // counts.
    if (zone.isUsingChannelAsMemberChannel (note.midiChannel))
        notePitchbendInSemitones = note.pitchbend.asSignedFloat() * (float) zone.perNotePitchbendRange;

    const auto masterPitchbendInSemitones
        = pitchbendDimension.lastValueReceivedOnChannel[(size_t) zone.getMasterChannel() - 1].asSignedFloat()
          * (float) zone.masterPitchbendRange;

    // For example, 0.25 of a 48-semitone note range is 12, and 0.5 of a 4-semitone master range
    // adds 2, making 14.
    note.totalPitchbendInSemitones = notePitchbendInSemitones + masterPitchbendInSemitones;
}

//==============================================================================
int Fervor_MPEInstrument::indexOf (int midiChannel, int midiNoteNumber) const noexcept
{
    for (int i = 0; i < numNotes; ++i)
        if (notes[(size_t) i].midiChannel == midiChannel && notes[(size_t) i].initialNote == midiNoteNumber)
            return i;

    // Minus one means no such note; callers test for it before indexing.
    return -1;
}

juce::MPENote* Fervor_MPEInstrument::getNotePtr (int midiChannel, TrackingMode mode) noexcept
{
    if (mode == lastNotePlayedOnChannel)
        return getLastNotePlayedPtr (midiChannel);

    // For allNotesOnChannel there is no single note to return; updateDimension handles that mode
    // before calling this.
    if (mode != lowestNoteOnChannel && mode != highestNoteOnChannel)
        return nullptr;

    juce::MPENote* found = nullptr;

    for (int i = 0; i < numNotes; ++i)
    {
        auto& note = notes[(size_t) i];

        // Notes held only by the pedal are passed over, so the lowest or highest is chosen among
        // keys still down.
        if (note.midiChannel != midiChannel || ! isKeyDown (note))
            continue;

        if (found == nullptr
            || (mode == lowestNoteOnChannel ? note.initialNote < found->initialNote
                                            : note.initialNote > found->initialNote))
            found = &note;
    }

    return found;
}

const juce::MPENote* Fervor_MPEInstrument::getLastNotePlayedPtr (int midiChannel) const noexcept
{
    // Searches from the end because the newest notes are there. Null means that no key is down on
    // the channel, which is also how stopNote and getInitialValueForNewNote use it.
    for (int i = numNotes; --i >= 0;)
        if (notes[(size_t) i].midiChannel == midiChannel && isKeyDown (notes[(size_t) i]))
            return &notes[(size_t) i];

    return nullptr;
}

juce::MPENote* Fervor_MPEInstrument::getLastNotePlayedPtr (int midiChannel) noexcept
{
    // Reuses the const search. Removing const is valid because this overload is called on an
    // object that is not const.
    return const_cast<juce::MPENote*> (static_cast<const Fervor_MPEInstrument&> (*this).getLastNotePlayedPtr (midiChannel));
}
