#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <array>
#include <utility>

/** The synth's MPE instrument. It follows the framework's MIDI handling (note on/off, sustain and
    sostenuto, per-note and master pitch bend, pressure, timbre, poly aftertouch, reset all
    controllers, legacy mode and zone messages) but keeps its notes in a fixed store, so the audio
    thread never allocates for them. When the store is full the oldest note is released to make room.

    The framework no longer sees these notes: the synthesiser hears about them through the note
    listener it gives the instrument, and every path that releases the framework's notes must call
    this class's releaseAllNotes() too (the setters below do so themselves).

    In mono mode it also remembers the keys held (oldest first), so releasing the newest key plays
    the previous one again. */
class Fervor_MPEInstrument : public juce::MPEInstrument
{
public:
    Fervor_MPEInstrument();
    ~Fervor_MPEInstrument() override = default;

    static constexpr int maxNotes = 256;

    /** The one listener told about notes (the synthesiser); nullptr for none. */
    void setNoteListener (juce::MPEInstrument::Listener* listener) noexcept;

    void processNextMidiEvent (const juce::MidiMessage& message) override;

    void noteOn (int midiChannel, int midiNoteNumber, juce::MPEValue midiNoteOnVelocity) override;
    void noteOff (int midiChannel, int midiNoteNumber, juce::MPEValue midiNoteOffVelocity) override;
    void pitchbend (int midiChannel, juce::MPEValue value) override;
    void pressure (int midiChannel, juce::MPEValue value) override;
    void timbre (int midiChannel, juce::MPEValue value) override;
    void polyAftertouch (int midiChannel, int midiNoteNumber, juce::MPEValue value) override;
    void sustainPedal (int midiChannel, bool isDown) override;
    void sostenutoPedal (int midiChannel, bool isDown) override;

    // These hide the framework's own (which only know the framework's empty note list); the
    // synth calls them through this class.
    void releaseAllNotes();
    int getNumPlayingNotes() const noexcept;
    juce::MPENote getNote (int index) const noexcept;
    juce::MPENote getNote (int midiChannel, int midiNoteNumber) const noexcept;
    /** Copies the sounding notes (at most maxNotes) under one lock, for displays on another
        thread; returns how many were copied. */
    int copyNotes (std::array<juce::MPENote, (size_t) maxNotes>& destination) const noexcept;

    void setZoneLayout (juce::MPEZoneLayout newLayout);
    void enableLegacyMode (int pitchbendRange = 2, juce::Range<int> channelRange = juce::Range<int> (1, 17));
    void setLegacyModeChannelRange (juce::Range<int> channelRange);
    void setLegacyModePitchbendRange (int pitchbendRange);
    void setPressureTrackingMode (TrackingMode modeToUse);
    void setPitchbendTrackingMode (TrackingMode modeToUse);
    void setTimbreTrackingMode (TrackingMode modeToUse);

    /** Poly or mono; kept equal to the processor's flag. */
    bool poly = true;

    /** The held keys in mono mode: note number and velocity 0..1, oldest first. Audio thread;
        a fixed store, so the audio thread never allocates for it. */
    std::array<std::pair<int, float>, 128> heldNotes {};
    int numHeldNotes = 0;

    /** The framework's 7-bit to 14-bit velocity rule. */
    static int velocity14BitFrom7Bit (int m) noexcept;

private:
    struct Dimension
    {
        TrackingMode trackingMode = lastNotePlayedOnChannel;
        std::array<juce::MPEValue, 16> lastValueReceivedOnChannel;
        juce::MPEValue juce::MPENote::* value = nullptr;
        juce::MPEValue& getValue (juce::MPENote& note) const noexcept   { return note.*value; }
    };

    std::array<juce::MPENote, (size_t) maxNotes> notes;
    int numNotes = 0;
    juce::MPEInstrument::Listener* noteListener = nullptr;
    std::array<bool, 16> isMemberChannelSustained {};
    Dimension pitchbendDimension, pressureDimension, timbreDimension;

    void startNote (int midiChannel, int midiNoteNumber, juce::MPEValue velocity);
    void stopNote (int midiChannel, int midiNoteNumber, juce::MPEValue velocity);
    void addNote (const juce::MPENote& note);
    void removeNote (int index) noexcept;
    void releaseNoteAt (int index);
    void resetControllers (int midiChannel);
    void handleSustainOrSostenuto (int midiChannel, bool isDown, bool isSostenuto);

    void updateDimension (int midiChannel, Dimension&, juce::MPEValue);
    void updateDimensionMaster (bool isLowerZone, Dimension&, juce::MPEValue);
    void updateDimensionForNote (juce::MPENote&, Dimension&, juce::MPEValue);
    void callListenerDimensionChanged (const juce::MPENote&, const Dimension&);
    juce::MPEValue getInitialValueForNewNote (int midiChannel, const Dimension&) const;
    void updateNoteTotalPitchbend (juce::MPENote&) const;

    int indexOf (int midiChannel, int midiNoteNumber) const noexcept;
    juce::MPENote* getNotePtr (int midiChannel, TrackingMode) noexcept;
    juce::MPENote* getLastNotePlayedPtr (int midiChannel) noexcept;
    const juce::MPENote* getLastNotePlayedPtr (int midiChannel) const noexcept;

    template <typename Fn>
    void tellListener (Fn&& fn)
    {
        if (noteListener != nullptr)
            fn (*noteListener);
    }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Fervor_MPEInstrument)
};
