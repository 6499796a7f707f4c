#pragma once

#include "editor/WaveGeneratorGraph.h"
#include "effect_editors/EditorSliders.h"

class WaveGenProcessor;

/** The LFO processor's editor: its generator's graph (drag: "Freq" across, "Amp" up) with the
    wave selector shown from the start, and one row of its seven sliders. */
class LFOUI : public juce::AudioProcessorEditor
{
public:
    explicit LFOUI (WaveGenProcessor& processor);
    ~LFOUI() override;

    void resized() override;

    WaveGenProcessor* processor;
    EditorSliders sliders;
    std::unique_ptr<WaveGeneratorGraph> graph;
};
