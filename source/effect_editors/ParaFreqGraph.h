#pragma once

#include "gui_kit/ColorShiftingComponent.h"

#include <array>
#include <vector>

class DynFilterProcessor;
class MidiParam;
class ParametricEQProcessor;

/**
    The parametric equaliser's response graph: a logarithmic frequency grid (10 Hz .. 22 kHz),
    the equaliser's response (+20 dB at the top, -20 dB at the bottom) over its spectrum, and one
    numbered handle per band at the band's frequency and gain. Pressing near a handle selects
    that band (and broadcasts a change); dragging then moves its frequency and gain.

    Message thread. A 50 ms timer compares the bands' settings with those drawn; the response is
    rebuilt and the graph repainted only when they changed (the spectrum child repaints itself).
*/
class ParaFreqGraph : public ColorShiftingComponent,
                      public juce::Timer,
                      public juce::ChangeBroadcaster
{
public:
    static constexpr float topDb = 20.0f, rangeDb = 40.0f;
    static constexpr double lowestHz = 10.0, highestHz = 22040.0;

    explicit ParaFreqGraph (ParametricEQProcessor& processor);
    ~ParaFreqGraph() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    /** Position (0..1) of a frequency on the axis, and back. */
    static double positionOfFrequency (double hz);
    static double frequencyAtPosition (double position);

    /** Where band b's handle sits in the graph (its frequency across, its gain up). */
    juce::Point<float> handlePosition (int band) const;
    /** The band's parameters behind its handle: frequency across, gain up. */
    static MidiParam* frequencyParam (DynFilterProcessor& band);
    static MidiParam* gainParam (DynFilterProcessor& band);

    /** Rebuilds the response path for the current size; returns the points evaluated. */
    int rebuildResponse();

    int getSelectedIndex() const;
    void selectBand (int index);

    ParametricEQProcessor* processor;
    DynFilterProcessor* selectedBand = nullptr;
    juce::Path responsePath;
    std::unique_ptr<juce::Component> spectrum;

    /** Rebuilds of the response so far (the benchmark and tests count them). */
    int rebuilds = 0;

private:
    std::vector<float> settings() const;
    void endDrag();

    std::vector<float> drawnSettings;
    bool dragging = false;
};
