/*
 * Tints a component from its parent's colours and its place on the display. updateShiftedColours
 * first sets hueShift from the distance to the display's middle, then has shiftColour apply it to
 * the listed ids. The source is the parent's colour and not the component's own, so repeated
 * paints do not pile up the shift, while nested shifting components do.
 */
#include "gui_kit/ColorShiftingComponent.h"
#include "gui_kit/ScreenAreas.h"

#include <cmath>

const std::array<int, 13> ColorShiftingComponent::shiftedColourIds {
    Palette::text, Palette::panel, Palette::control, Palette::background, Palette::outline,
    Palette::accent, Palette::headerFill, Palette::headerText,
    juce::ComboBox::outlineColourId, juce::ComboBox::textColourId,
    juce::ListBox::backgroundColourId, juce::ListBox::outlineColourId, juce::ListBox::textColourId
};

ColorShiftingComponent::ColorShiftingComponent() = default;
ColorShiftingComponent::~ColorShiftingComponent() = default;

juce::Colour ColorShiftingComponent::shiftColour (juce::Colour c, float hueOffset, float amount) const
{
    const auto c1 = c.withRotatedHue ((hueOffset + hueShift) * amount);
    const auto c2 = c1.withSaturation (juce::jmin (amount * saturationScale * c1.getSaturation(), 1.0f));
    return c2.withMultipliedBrightness (brightnessScale);
}

void ColorShiftingComponent::updateShiftedColours()
{
    auto* parent = getParentComponent();

    if (parent == nullptr)
        return;

    const auto centre = getScreenPosition() + juce::Point<int> (getWidth() / 2, getHeight() / 2);
    const auto area = getMonitorAreaFor (*this);
    const juce::Point<int> middle (area.getX() + area.getWidth() / 2, area.getY() + area.getHeight() / 2);

    const double distance = std::hypot ((double) (centre.x - middle.x), (double) (centre.y - middle.y));
    // With the default base of 0.02, a centre 480 pixels off the middle of a 1920 pixel wide area
    // gives 0.15 * 480 / 1920 + 0.02 = 0.0575. The jmax avoids a division by zero for an empty
    // area.
    hueShift = (float) (0.15 * distance / (double) juce::jmax (1, area.getWidth()) + (double) baseHueShift);

    for (auto id : shiftedColourIds)
        setColour (id, shiftColour (parent->findColour (id, false), 0.0f, 1.0f));
}

void ColorShiftingComponent::mouseEnter (const juce::MouseEvent&)   { repaint(); }
void ColorShiftingComponent::mouseExit (const juce::MouseEvent&)    { repaint(); }
