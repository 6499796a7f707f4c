#pragma once

#include "gui_kit/ColorShiftingComponent.h"

/** The small panel in which the user changes the colour scheme of the whole interface.

    Three sliders set the seed colour's hue and brightness and the scheme's saturation; every
    change re-derives the palette at once and refreshes the window. The panel removes and deletes
    itself as soon as the keyboard focus leaves it. Create it on the heap, add it to a parent,
    make it visible and give it the keyboard focus.
*/
class ColorShifter : public ColorShiftingComponent,
                     public juce::Button::Listener,
                     public juce::Slider::Listener,
                     private juce::Timer,
                     public juce::DeletedAtShutdown
{
public:
    /** start: the palette tint of the look and feel. */
    explicit ColorShifter (juce::Colour start);
    ~ColorShifter() override;

    /** Applies the sliders' values to the nearest look and feel and refreshes the window. */
    void applyColours();

    juce::Colour getLastSeed() const noexcept      { return lastSeed; }

    juce::Slider colourSlider, accentSlider, saturationSlider, brightnessSlider;

    void resized() override;
    void paint (juce::Graphics&) override;
    void mouseDrag (const juce::MouseEvent&) override;

    void buttonClicked (juce::Button*) override;
    void sliderValueChanged (juce::Slider*) override;

private:
    juce::TextButton toggleButton;
    juce::Colour lastSeed;

    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ColorShifter)
};
