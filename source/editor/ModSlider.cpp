/*
 * Paints a slider as a flat handle in a well, placing the handle from the parameter's normalised
 * value at each paint, and hides the inherited label wherever it could reappear.
 */
#include "editor/ModSlider.h"

#include "params/MidiParam.h"

ModSlider::ModSlider (const juce::String&, MidiParam* p)
    : QM_Slider (p)
{
    setOpaque (true);
    hideLabel();
}

void ModSlider::hideLabel()
{
    if (auto* l = getNameLabel())
        l->setVisible (false);
}

void ModSlider::setVisible (bool shouldBeVisible)
{
    QM_Slider::setVisible (shouldBeVisible);
    // Must follow the base call, so that a label shown by it is hidden again.
    hideLabel();
}

int ModSlider::getHandleCentreY() const
{
    const auto v = param != nullptr ? param->getNormalisedValue() : 0.0f;
    // The 12-pixel margins keep the 20-pixel handle off the 2-pixel border: at height 124, value 1
    // gives 12, 0.5 gives 62 and 0 gives 112.
    return juce::roundToInt ((1.0f - v) * (float) (getHeight() - 24) + 12.0f);
}

void ModSlider::paint (juce::Graphics& g)
{
    updateShiftedColours();
    juce::Component::setName ({});
    hideLabel();

    const auto w = getWidth();
    const auto y = getHandleCentreY();

    g.fillAll (findColour (Palette::well));

    const juce::Rectangle<int> handle (2, y - 10, w - 4, 20);
    g.setColour (findColour (Palette::background));
    g.fillRect (handle);
    g.setColour (findColour (Palette::outline));
    g.drawRect (handle, 1);

    g.setColour (findColour (Palette::control));
    g.drawRect (getLocalBounds(), 2);
}
