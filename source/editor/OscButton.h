#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** One of the tabs ("1", "2", "3") that choose which oscillator the oscillator panel shows: a
    text button drawn as a tab open at the bottom, filled while it is the chosen one. */
class OscButton : public juce::TextButton
{
public:
    explicit OscButton (const juce::String& name);
    ~OscButton() override;

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OscButton)
};
