#pragma once

#include "editor/ModSlider.h"

class Fervor_Synthesiser;

/** The pitch wheel: a ModSlider on the synth's "Pitch Bend" parameter (plain -1..1) that springs
    back to the centre when let go, 30 % closer every 50 ms, and sends its position to the
    synthesiser as 14-bit pitch-wheel messages at every tick: on all 16 channels in legacy mode,
    on the lower zone's master channel in MPE mode. The messages go through the synthesiser's
    posted-MIDI queue, so the audio thread takes them at the start of its next block. With no
    synthesiser the spring still runs and nothing is sent. */
class PitchSlider : public ModSlider
{
public:
    static constexpr int tickMs = 50;

    PitchSlider (const juce::String& name, MidiParam* param, Fervor_Synthesiser* synthesiser);

    /** Both only (re)start the spring's timer: no change gesture, no context menu. */
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    /** One spring step (public so that tests can run a tick). */
    void timerCallback() override;

    /** The wheel position as a 14-bit pitch-wheel value (8191 at the centre). */
    int getPitchWheelValue() const;

private:
    void sendPosition();

    Fervor_Synthesiser* synthesiser = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PitchSlider)
};
