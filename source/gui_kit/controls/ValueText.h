#pragma once

#include <juce_core/juce_core.h>

/** What the value-to-text rule needs to know about a parameter. */
struct ValueTextInput
{
    float value = 0.0f;          // the plain value
    juce::String units;          // units text of the active range block
    juce::String extraText;      // display hint: "1/" note fractions, ":1" ratios
    int beatIndex = 0;           // beat quantisation index, 0 = none
    float rangeStart = 0.0f;     // active full range
    float rangeEnd = 1.0f;
};

/** The program's one way of turning a parameter value into text with its units, e.g.
    "440 Hz", "1.5 kHz", "2.5 s", "1/8 trip", "4.0:1 ", "Db4". Returns an empty string for a
    value that is not a finite number. */
juce::String makeValueText (const ValueTextInput& input);

/** MIDI note name with flat names and octave, note 60 being "C4"; empty outside 0..127. */
juce::String midiNoteNameFlat (int note);
