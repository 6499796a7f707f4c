#pragma once

#include "effects/dsp/Filter.h"
#include "gui_kit/views/FFTGraphView.h"

class DynFilterProcessor;
class MidiParam;

/**
    The dynamic filter's display: the magnitude response of the processor's design from 10 Hz to
    10 kHz (goldenrod, scaled so its tallest point reaches the top), the unity-gain line, the
    spectrum under them, and a handle for two parameters (xParam across, yParam up) that a press
    or drag sets.

    Message thread. The 50 ms timer rebuilds the response only when the design or its settings
    changed, and repaints only then.
*/
class DynFilterDisplay : public juce::Component,
                         public juce::Timer
{
public:
    explicit DynFilterDisplay (DynFilterProcessor& processor);
    ~DynFilterDisplay() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    /** Rebuilds responsePath and yScale from the processor's current design and settings. */
    void rebuildResponse();
    /** A one-channel design of the kind the processor runs, on which the response is computed
        with the processor's settings (its owner hands it over with each new design). */
    void setDesign (std::unique_ptr<Dsp::Filter> displayDesign);
    /** The response's magnitude at a frequency in Hz; NaN without a design. */
    double magnitudeAt (double hz);

    /** The y pixel of a magnitude. */
    float yOfMagnitude (float m) const;

    DynFilterProcessor* processor;
    std::unique_ptr<FFTGraphView> spectrum;
    MidiParam* xParam = nullptr;
    MidiParam* yParam = nullptr;
    juce::Path responsePath;
    float yScale = 1.0f;

private:
    void setFromMouse (const juce::MouseEvent& e);
    std::vector<double> settings() const;

    std::vector<double> drawnSettings;
    std::unique_ptr<Dsp::Filter> design;
    int designVersion = 0;
};
