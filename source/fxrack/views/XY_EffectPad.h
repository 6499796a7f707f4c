#pragma once

#include "gui_kit/ColorShiftingComponent.h"
#include "gui_kit/views/XYPad.h"

class MidiParam;

/**
    The XY pad of a rack panel: plays a slot's first two macro parameters, x across and y upwards
    (normalised, clamped to 0..1, each move inside a change gesture). The puck's colour follows the
    two values. It polls the values and repaints when they move by other means (host, MIDI, sliders).
*/
class XY_EffectPad : public ColorShiftingComponent,
                     private juce::Timer
{
public:
    XY_EffectPad (MidiParam* x, MidiParam* y);
    ~XY_EffectPad() override;

    /** Binds the pad to other parameters (both may be null: the pad then does nothing). */
    void setParams (MidiParam* x, MidiParam* y);
    MidiParam* getXParam() const noexcept        { return binding.xParam; }
    MidiParam* getYParam() const noexcept        { return binding.yParam; }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override {}

    static constexpr int pollIntervalMs = 33;

private:
    void timerCallback() override;
    juce::Point<float> currentValues() const;

    XYPadBinding binding;
    juce::Point<float> paintedValues { -1.0f, -1.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (XY_EffectPad)
};
