#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MidiParam;

/** The pad behaviour shared by views that double as XY pads: a press opens a change gesture on
    each bound parameter and sets x / width and 1 - y / height (clamped to 0..1) with host
    notification; a drag sets them again; the release closes both gestures. */
struct XYPadBinding
{
    MidiParam* xParam = nullptr;
    MidiParam* yParam = nullptr;

    bool isBound() const noexcept { return xParam != nullptr && yParam != nullptr; }

    void press (juce::Point<int> position, juce::Rectangle<int> area);
    void drag (juce::Point<int> position, juce::Rectangle<int> area);
    void release();

    static float xValue (juce::Point<int> position, juce::Rectangle<int> area);
    static float yValue (juce::Point<int> position, juce::Rectangle<int> area);
};
