#pragma once

#include "editor/WaveGeneratorGraph.h"
#include "effect_editors/EditorSliders.h"
#include "gui_kit/views/Goniometer.h"

class VibratoProcessor;

/** The vibrato's editor: its LFO's graph (drag: the LFO's "Freq" across, "Amp" up), a stereo
    scope (drag: "Feedback" across, "Spread" up) and the six sliders with captions. */
class VibratoUI : public ColorShiftingComponent,
                  public juce::Value::Listener
{
public:
    explicit VibratoUI (VibratoProcessor& processor);
    ~VibratoUI() override;

    void paint (juce::Graphics&) override {}
    void resized() override;
    void valueChanged (juce::Value&) override {}

    VibratoProcessor* processor;
    EditorSliders sliders;
    std::unique_ptr<WaveGeneratorGraph> graph;
    std::unique_ptr<Goniometer> goniometer;
};
