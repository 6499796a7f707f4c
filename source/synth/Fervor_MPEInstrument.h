#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <array>
#include <utility>

/** The synth's MPE instrument: the framework's note bookkeeping plus, in mono mode, a memory of the
    keys held (oldest first), so releasing the newest key plays the previous one again. */
class Fervor_MPEInstrument : public juce::MPEInstrument
{
public:
    Fervor_MPEInstrument();
    ~Fervor_MPEInstrument() override = default;

    void noteOn (int midiChannel, int midiNoteNumber, juce::MPEValue midiNoteOnVelocity) override;
    void noteOff (int midiChannel, int midiNoteNumber, juce::MPEValue midiNoteOffVelocity) override;
    void pitchbend (int midiChannel, juce::MPEValue value) override;

    /** Poly or mono; kept equal to the processor's flag. */
    bool poly = true;

    /** The held keys in mono mode: note number and velocity 0..1, oldest first. Audio thread;
        a fixed store, so the audio thread never allocates for it. */
    std::array<std::pair<int, float>, 128> heldNotes {};
    int numHeldNotes = 0;

    /** The framework's 7-bit to 14-bit velocity rule. */
    static int velocity14BitFrom7Bit (int m) noexcept;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Fervor_MPEInstrument)
};
