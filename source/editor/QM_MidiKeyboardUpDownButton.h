#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class QM_MidiKeyboardComponent;

/** One of the on-screen keyboard's two scroll arrows: a click moves the keyboard's lowest visible
    key one octave down (delta -1) or up (delta +1). It paints itself with the keyboard's arrow
    drawing. */
class QM_MidiKeyboardUpDownButton : public juce::Button
{
public:
    QM_MidiKeyboardUpDownButton (QM_MidiKeyboardComponent& keyboard, int delta);

    int getDelta() const noexcept { return delta; }

    /** Scrolls the keyboard by one octave (public so that the keyboard's owner can drive it). */
    void clicked() override;

    void paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;

private:
    QM_MidiKeyboardComponent& owner;
    const int delta;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QM_MidiKeyboardUpDownButton)
};
