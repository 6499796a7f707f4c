#pragma once

#include "gui_kit/ColorShiftingComponent.h"
#include "synth/Fervor_MPEInstrument.h"

#include <array>

class QM_MidiKeyboardComponent;

/** A transparent overlay on the on-screen keyboard that shows every sounding MPE note as a circle
    at its bent pitch (placed by the keyboard's key positions), sized by its pressure and raised by
    its timbre. Clicks pass through to the keyboard. It redraws every 66 ms while notes sound, and
    once more after the last one ends. The notes are copied under the instrument's lock at each
    paint and drawn from the copy. */
class MPE_NoteDisplay : public ColorShiftingComponent,
                        private juce::Timer
{
public:
    static constexpr int tickMs = 66;

    MPE_NoteDisplay (Fervor_MPEInstrument& instrument, QM_MidiKeyboardComponent& keyboard);
    ~MPE_NoteDisplay() override;

    void paint (juce::Graphics& g) override;

    /** One tick (public so that tests can run it). */
    void timerCallback() override;

    /** The visible pitch window (lowest and highest pitch across the display's width). */
    juce::Range<double> getVisiblePitches() const;

private:
    Fervor_MPEInstrument& instrument;
    QM_MidiKeyboardComponent& keyboard;
    int lastNoteCount = 0;
    std::array<juce::MPENote, (size_t) Fervor_MPEInstrument::maxNotes> notes;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MPE_NoteDisplay)
};
