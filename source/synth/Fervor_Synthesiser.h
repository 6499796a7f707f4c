#pragma once

#include "synth/Fervor_MPEInstrument.h"
#include "synth/PostedMidiQueue.h"

#include <juce_audio_basics/juce_audio_basics.h>

class FervorSynthAP;
class FervSynthVoice;

/** The synth's MPE synthesiser: the framework's voice machinery with the synth's own note start
    (poly stealing or one gliding mono voice), the note-driven modulation sources and the pitch
    wheel as the processor's "Pitch Bend" parameter. */
class Fervor_Synthesiser : public juce::MPESynthesiser
{
public:
    Fervor_Synthesiser (FervorSynthAP& owner, Fervor_MPEInstrument& instrument);
    ~Fervor_Synthesiser() override;

    /** Stops every voice and releases the instrument's notes. */
    void turnOffAllVoices (bool allowTailOff) override;
    /** A new rate releases the instrument's notes, as the framework does with its own. */
    void setCurrentPlaybackSampleRate (double newRate) override;

    FervSynthVoice* getSynthVoice (int index) const;
    juce::CriticalSection& getVoicesLock() noexcept { return voicesLock; }

    /** Appends a voice under the voices lock (its sample rate set to the synthesiser's). */
    void addSynthVoice (FervSynthVoice* voice);

    /** A free voice for the note, else one taken by the framework's stealing rule. */
    FervSynthVoice* findVoiceForNote (juce::MPENote note) const;
    /** Starts the note on the voice (current note, note-on time, noteStarted). */
    void startNoteOnVoice (FervSynthVoice* voice, juce::MPENote note);

    /** Short MIDI messages from controls on screen (the pitch wheel): posted on the message
        thread, taken into the MIDI of the synth's next block at its start. */
    PostedMidiQueue& getPostedMidi() noexcept { return postedMidi; }

protected:
    void noteAdded (juce::MPENote newNote) override;
    void notePressureChanged (juce::MPENote changedNote) override;
    void notePitchbendChanged (juce::MPENote changedNote) override;
    void noteTimbreChanged (juce::MPENote changedNote) override;
    void noteReleased (juce::MPENote finishedNote) override;
    void handleMidiEvent (const juce::MidiMessage& message) override;
    void handleProgramChange (int, int) override {}

    /** The framework's stealing rule without its per-call list: a released voice first (the
        oldest), then the oldest voice that plays neither the lowest nor the highest held note,
        then the oldest of all. */
    juce::MPESynthesiserVoice* findVoiceToSteal (juce::MPENote noteToStealVoiceFor) const override;

private:
    FervorSynthAP& processor;
    Fervor_MPEInstrument& mpeInstrument;
    PostedMidiQueue postedMidi;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Fervor_Synthesiser)
};
