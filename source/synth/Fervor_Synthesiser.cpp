/*
 * Plays the instrument's notes on voices and feeds note events to the modulation lists. Incoming
 * MIDI passes through handleMidiEvent to the instrument, which calls back the note handlers here;
 * these update the voices first, then apply a scaled value to the matching list. A new note goes
 * to the processor instead. Voices and notes live in separate stores, so stopping all voices also
 * means releasing the instrument's notes, without holding voicesLock while doing so.
 */
#include "synth/Fervor_Synthesiser.h"

#include "synth/FervorSynthAP.h"

#include <cmath>

namespace
{
juce::uint32 noteOnTimeOf (const juce::MPESynthesiserVoice* v) noexcept
{
    // The cast is unchecked, so every voice in the list has to be a FervSynthVoice.
    return static_cast<const FervSynthVoice*> (v)->getNoteOnTime();
}

float unipolar (juce::MPEValue v) noexcept  { return (float) v.as14BitInt() / 16383.0f; }

/** Per-note pitch bend to -1..1 with 0 at the centre value 8192. */
float bendValue (juce::MPEValue v) noexcept
{
    const auto b = v.as14BitInt();
    // There are 8192 steps below the centre but 8191 above it, so each side has its own divisor: 0
    // gives -1, 8192 gives 0 and 16383 gives exactly 1.
    return b > 8191 ? (float) (b - 8192) / 8191.0f : (float) b / 8192.0f - 1.0f;
}
} // namespace

Fervor_Synthesiser::Fervor_Synthesiser (FervorSynthAP& owner, Fervor_MPEInstrument& instrumentToUse)
    : juce::MPESynthesiser (instrumentToUse), processor (owner), mpeInstrument (instrumentToUse)
{
    // With false, the first sub-block of a block may still be shorter than the minimum.
    setMinimumRenderingSubdivisionSize (FervorSynthAP::minimumSubBlock, false);

    // The instrument keeps its notes to itself and tells the synthesiser directly.
    mpeInstrument.setNoteListener (this);
}

Fervor_Synthesiser::~Fervor_Synthesiser()
{
    // The instrument is only referenced here, so it must not keep a pointer to a destroyed
    // listener.
    mpeInstrument.setNoteListener (nullptr);
}

void Fervor_Synthesiser::turnOffAllVoices (bool allowTailOff)
{
    juce::MPESynthesiser::turnOffAllVoices (allowTailOff);
    // The base call reaches only the framework's own note list, which stays empty.
    mpeInstrument.releaseAllNotes();
}

void Fervor_Synthesiser::setCurrentPlaybackSampleRate (double newRate)
{
    // The instrument's lock is always taken before the voices lock (a note event holds the first
    // and asks for the second), so the notes are released first and on their own; the framework's
    // version would release them with the voices lock held.
    if (getSampleRate() != newRate)
        mpeInstrument.releaseAllNotes();

    juce::MPESynthesiserBase::setCurrentPlaybackSampleRate (newRate);

    const juce::ScopedLock sl (voicesLock);

    for (auto* voice : voices)
    {
        auto note = voice->getCurrentlyPlayingNote();

        if (note.isValid())
        {
            // Voices that still hold a note, such as those in a release tail, are cut without a
            // tail even if the rate is unchanged. Marking the note off first lets the voice see it
            // as released.
            note.keyState = juce::MPENote::off;
            note.noteOffVelocity = juce::MPEValue::from7BitInt (64);
            stopVoice (voice, note, false);
        }

        voice->setCurrentSampleRate (newRate);
    }
}

FervSynthVoice* Fervor_Synthesiser::getSynthVoice (int index) const
{
    // An index out of range gives nullptr.
    return dynamic_cast<FervSynthVoice*> (voices[index]);
}

void Fervor_Synthesiser::addSynthVoice (FervSynthVoice* voice)
{
    // The framework's add sets the voice's rate to the synthesiser's and appends it under the lock.
    addVoice (voice);
}

FervSynthVoice* Fervor_Synthesiser::findVoiceForNote (juce::MPENote note) const
{
    return dynamic_cast<FervSynthVoice*> (findFreeVoice (note, true));
}

void Fervor_Synthesiser::startNoteOnVoice (FervSynthVoice* voice, juce::MPENote note)
{
    startVoice (voice, note);
}

juce::MPESynthesiserVoice* Fervor_Synthesiser::findVoiceToSteal (juce::MPENote) const
{
    juce::MPESynthesiserVoice *lowest = nullptr, *highest = nullptr;

    for (auto* voice : voices)
    {
        // Only held notes count for the protected lowest and highest.
        if (! voice->isActive() || voice->isPlayingButReleased())
            continue;

        const auto note = voice->getCurrentlyPlayingNote().initialNote;
        if (lowest == nullptr || note < lowest->getCurrentlyPlayingNote().initialNote)
            lowest = voice;
        if (highest == nullptr || note > highest->getCurrentlyPlayingNote().initialNote)
            highest = voice;
    }

    auto oldestOf = [this] (auto&& accept) -> juce::MPESynthesiserVoice*
    {
        juce::MPESynthesiserVoice* oldest = nullptr;

        for (auto* voice : voices)
            if (accept (voice) && (oldest == nullptr || noteOnTimeOf (voice) < noteOnTimeOf (oldest)))
                oldest = voice;

        return oldest;
    };

    // From here on every voice is held, since idle and released ones are taken first.
    if (auto* released = oldestOf ([] (auto* v) { return v->isPlayingButReleased() || ! v->isActive(); }))
        return released;

    // With 48, 60 and 72 held, 60 goes even if 48 is older. With one or two voices, none is left
    // between the extremes and the oldest of all is taken.
    if (auto* inner = oldestOf ([&] (auto* v) { return v != lowest && v != highest; }))
        return inner;

    return oldestOf ([] (auto*) { return true; });
}

void Fervor_Synthesiser::noteAdded (juce::MPENote newNote)
{
    // The base handler is not called, as it would pick and start a voice itself.
    processor.startNote (newNote);
}

void Fervor_Synthesiser::noteReleased (juce::MPENote finishedNote)
{
    juce::MPESynthesiser::noteReleased (finishedNote);
    processor.getModulationList (FervorSynthAP::releaseSource).apply (unipolar (finishedNote.noteOffVelocity));
}

void Fervor_Synthesiser::notePressureChanged (juce::MPENote changedNote)
{
    juce::MPESynthesiser::notePressureChanged (changedNote);
    processor.getModulationList (FervorSynthAP::afterTouchSource).apply (unipolar (changedNote.pressure));
}

void Fervor_Synthesiser::notePitchbendChanged (juce::MPENote changedNote)
{
    juce::MPESynthesiser::notePitchbendChanged (changedNote);
    processor.getModulationList (FervorSynthAP::mpeXSource).apply (bendValue (changedNote.pitchbend));
}

void Fervor_Synthesiser::noteTimbreChanged (juce::MPENote changedNote)
{
    juce::MPESynthesiser::noteTimbreChanged (changedNote);
    processor.getModulationList (FervorSynthAP::mpeYSource)
        .apply ((unipolar (changedNote.timbre) - 0.5f) * 2.0f);
}

void Fervor_Synthesiser::handleMidiEvent (const juce::MidiMessage& message)
{
    juce::MPESynthesiser::handleMidiEvent (message);

    if (! message.isPitchWheel())
        return;

    // In MPE mode a bend on a member channel belongs to its notes and leaves the parameter alone.
    if (! (mpeInstrument.isLegacyModeEnabled() || mpeInstrument.isMasterChannel (message.getChannel())))
        return;

    const auto* data = message.getRawData();
    // The low seven bits come first: a centred wheel sends 0 and 64, so 64 * 128 + 0 = 8192, or
    // about 0.5.
    const auto w = (float) (data[2] * 128 + data[1]) / 16383.0f;

    // A difference below one 14-bit step is skipped, so an unchanged wheel position does not set
    // the parameter again.
    if (auto* bend = processor.getParam (FervorSynthAP::pitchBendParam))
        if (std::abs (w - bend->getNormalisedValue()) >= 1.0f / 16383.0f)
            bend->setNormalisedValue (w, false, 0.0);
}
