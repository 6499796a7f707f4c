/*
 * Maps a mouse position inside an area to two parameter values; press, drag and release must come
 * in that order, so that each opened change gesture is closed again.
 */
#include "gui_kit/views/XYPad.h"

#include "params/MidiParam.h"

float XYPadBinding::xValue (juce::Point<int> p, juce::Rectangle<int> area)
{
    if (area.getWidth() <= 0)
        return 0.0f;
    return juce::jlimit (0.0f, 1.0f, (float) p.x / (float) area.getWidth());
}

float XYPadBinding::yValue (juce::Point<int> p, juce::Rectangle<int> area)
{
    if (area.getHeight() <= 0)
        return 0.0f;
    // The pixel y grows downwards, so it is flipped: at height 200, y = 50 gives 0.75, and y = -10
    // gives 1.05, clamped to 1.
    return juce::jlimit (0.0f, 1.0f, 1.0f - (float) p.y / (float) area.getHeight());
}

void XYPadBinding::press (juce::Point<int> p, juce::Rectangle<int> area)
{
    if (! isBound())
        return;
    xParam->beginChangeGesture();
    xParam->setNormalisedValue (xValue (p, area), true, 0.0);
    yParam->beginChangeGesture();
    yParam->setNormalisedValue (yValue (p, area), true, 0.0);
}

void XYPadBinding::drag (juce::Point<int> p, juce::Rectangle<int> area)
{
    if (! isBound())
        return;
    xParam->setNormalisedValue (xValue (p, area), true, 0.0);
    yParam->setNormalisedValue (yValue (p, area), true, 0.0);
}

void XYPadBinding::release()
{
    if (! isBound())
        return;
    xParam->endChangeGesture();
    yParam->endChangeGesture();
}
