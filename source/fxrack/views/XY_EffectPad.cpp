/*
 * Turns mouse positions into two parameter values and paints them as a coloured puck. The mouse
 * handlers pass the position and the pad's bounds to the binding, and painting reads the
 * parameters back, so the puck shows what they hold. paint stores the values it drew in
 * paintedValues, and the timer compares against them to catch changes from elsewhere.
 */
#include "fxrack/views/XY_EffectPad.h"

#include "params/MidiParam.h"

XY_EffectPad::XY_EffectPad (MidiParam* x, MidiParam* y)
{
    setName ("XY_EffectPad");
    setParams (x, y);
    startTimer (pollIntervalMs);
}

XY_EffectPad::~XY_EffectPad()
{
    stopTimer();
}

void XY_EffectPad::setParams (MidiParam* x, MidiParam* y)
{
    binding.xParam = x;
    binding.yParam = y;
    repaint();
}

juce::Point<float> XY_EffectPad::currentValues() const
{
    if (! binding.isBound())
        return {};

    return { binding.xParam->getNormalisedValue(), binding.yParam->getNormalisedValue() };
}

void XY_EffectPad::mouseDown (const juce::MouseEvent& e)
{
    binding.press (e.getPosition(), getLocalBounds());
    repaint();
}

void XY_EffectPad::mouseDrag (const juce::MouseEvent& e)
{
    binding.drag (e.getPosition(), getLocalBounds());
    repaint();
}

void XY_EffectPad::mouseUp (const juce::MouseEvent&)
{
    binding.release();
}

void XY_EffectPad::timerCallback()
{
    if (isShowing() && currentValues() != paintedValues)
        repaint();
}

void XY_EffectPad::paint (juce::Graphics& g)
{
    updateShiftedColours();
    g.fillAll (findColour (Palette::well));

    const auto values = currentValues();
    paintedValues = values;

    // Screen y grows downwards, hence the flip for the puck: on a 200 by 100 pad, values (0.25,
    // 0.75) put it at (50, 25) and rotate the hue by 0.3 + 0.05 + 0.075 = 0.425.
    const auto colour = findColour (Palette::accent).withRotatedHue (0.3f + 0.2f * values.x + 0.1f * values.y);
    const juce::Point<float> puck (values.x * (float) getWidth(), (1.0f - values.y) * (float) getHeight());

    g.setGradientFill (juce::ColourGradient (colour, puck, colour.withAlpha ((juce::uint8) 0x1a), {}, true));
    g.fillAll();

    const auto dot = juce::Rectangle<float> (4.0f, 4.0f).withCentre (puck);
    g.setColour (colour.withAlpha ((juce::uint8) 0x80));
    g.fillEllipse (dot);
    g.setColour (colour);
    g.drawEllipse (dot, 1.0f);

    drawGraphBackground (g, *this, juce::Colour());
    drawGlassOverlay (g, *this);
}
