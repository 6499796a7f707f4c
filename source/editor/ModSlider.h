#pragma once

#include "gui_kit/controls/QM_Slider.h"

/** The mod wheel: a tall QM_Slider drawn as a wheel well with a flat handle at the value, its
    name-and-value label hidden. Dragging is the QM_Slider's (value = (H - y) / H). */
class ModSlider : public QM_Slider
{
public:
    ModSlider (const juce::String& name, MidiParam* param);

    void paint (juce::Graphics& g) override;
    void setVisible (bool shouldBeVisible) override;

    /** The handle's centre line for the current value. */
    int getHandleCentreY() const;

private:
    void hideLabel();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModSlider)
};
