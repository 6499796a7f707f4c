#pragma once

#include "editor/WaveGeneratorGraph.h"
#include "effect_editors/EditorSliders.h"

#include <optional>

class ChorusProcessor;

/** The chorus's editor: the graph of its LFO processor (drag: that processor's "Freq" across and
    "Amp" up), a row of four knobs ("Stereo" has no control here), and over everything three
    markers of the delay: the centre (white), the LFO's swing (yellow-green) and the base delay
    (red). */
class ChorusUI : public ColorShiftingComponent,
                 public juce::Value::Listener,
                 public juce::Button::Listener,
                 public juce::Timer
{
public:
    explicit ChorusUI (ChorusProcessor& processor);
    ~ChorusUI() override;

    void paint (juce::Graphics&) override {}
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void valueChanged (juce::Value&) override {}
    void buttonClicked (juce::Button*) override {}
    void timerCallback() override { repaint(); }

    /** The three markers' x positions in an editor w wide (centre, swing, delay); none when the
        delay is negative. */
    struct Markers { int centre, swing, delay; };
    static std::optional<Markers> markerPositions (int w, int writeIndex, int ringLength, float delay, double modulation);

    ChorusProcessor* processor;
    EditorSliders sliders;
    std::unique_ptr<WaveGeneratorGraph> graph;
};
