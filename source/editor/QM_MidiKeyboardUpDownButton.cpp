/*
 * Turns a click on either arrow into an octave-aligned scroll of the owning keyboard, which also
 * does the drawing.
 */
#include "editor/QM_MidiKeyboardUpDownButton.h"

#include "editor/QM_MidiKeyboardComponent.h"

QM_MidiKeyboardUpDownButton::QM_MidiKeyboardUpDownButton (QM_MidiKeyboardComponent& keyboard, int d)
    : juce::Button ({}), owner (keyboard), delta (d)
{
    setOpaque (true);
}

void QM_MidiKeyboardUpDownButton::clicked()
{
    // From 50 a click leads to 48 or 60, from 48 to 36 or 60; at 0 the down arrow stays at 0.
    const auto lowest = (int) owner.getLowestVisibleKey();
    // Whole-number division truncating toward zero, as C++ does.
    const auto octave = delta < 0 ? (lowest - 1) / 12 : lowest / 12 + 1;
    owner.setLowestVisibleKeyFloat ((float) (octave * 12));
}

void QM_MidiKeyboardUpDownButton::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    owner.drawUpDownButton (g, getWidth(), getHeight(), isMouseOver, isButtonDown, delta > 0);
}
