#pragma once

#include "editor/WaveGeneratorGraph.h"
#include "effect_editors/EditorSliders.h"

class TremoloProcessor;

/** The tremolo's editor: its LFO's graph (drag: the LFO's "Freq" across, "Amp" up; the
    tremolo's "Freq" and "Depth" are the same parameters) and the four sliders with captions. */
class TremoloUI : public ColorShiftingComponent,
                  public juce::Value::Listener,
                  public juce::SettableTooltipClient
{
public:
    explicit TremoloUI (TremoloProcessor& processor);
    ~TremoloUI() override;

    void paint (juce::Graphics&) override {}
    void resized() override;
    void valueChanged (juce::Value&) override {}

    TremoloProcessor* processor;
    EditorSliders sliders;
    std::unique_ptr<WaveGeneratorGraph> graph;
};
