#pragma once

#include "gui_kit/PanelDrawing.h"
#include "gui_kit/StyleSheet.h"

/** Base of the program's panels and widgets.

    At the start of each paint (updateShiftedColours) it re-derives a set of palette colours
    from its parent's: hue rotated by an amount that grows with the component's distance from
    the centre of its display, saturation raised and brightness lowered a little. Nested panels
    therefore drift step by step, and a panel looks different in different places on the screen.
*/
class ColorShiftingComponent : public juce::Component
{
public:
    ColorShiftingComponent();
    ~ColorShiftingComponent() override;

    /** Re-derives the shifted colours from the parent; subclasses call it first in paint. */
    void updateShiftedColours();

    /** The shift applied to one colour. */
    juce::Colour shiftColour (juce::Colour c, float hueOffset, float amount) const;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    /** The colour ids that updateShiftedColours re-derives, in order. */
    static const std::array<int, 13> shiftedColourIds;

    float hueShift = 0.01f;
    float saturationScale = 1.01f;
    float brightnessScale = 0.95f;
    float baseHueShift = 0.02f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ColorShiftingComponent)
};
