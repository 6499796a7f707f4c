#pragma once

#include "editor/WaveGeneratorGraph.h"
#include "effect_editors/EditorSliders.h"
#include "gui_kit/views/Goniometer.h"

class FlangerProcessor;

/** The flanger's editor: its LFO's graph (drag: the flanger's "Freq" across, "Depth" up), a
    stereo scope (drag: "Feedback" across, "Spread" up) and the six sliders with captions. */
class FlangerUI : public ColorShiftingComponent,
                  public juce::Button::Listener,
                  public juce::SettableTooltipClient
{
public:
    explicit FlangerUI (FlangerProcessor& processor);
    ~FlangerUI() override;

    void paint (juce::Graphics&) override {}
    void resized() override;
    void buttonClicked (juce::Button*) override {}

    FlangerProcessor* processor;
    EditorSliders sliders;
    std::unique_ptr<WaveGeneratorGraph> graph;
    std::unique_ptr<Goniometer> goniometer;
};
