#pragma once

#include "editor/ADSR_GenGraph.h"
#include "editor/WaveGeneratorGraph.h"
#include "effect_editors/EditorSliders.h"
#include "effect_editors/EnvGraph.h"
#include "gui_kit/controls/QM_Button.h"
#include "gui_kit/views/BrickWallChart.h"

class SkewboxProcessor;

/**
    The Skewbox's editor: the follower's envelope graph (drag: "Threshold") with the mode switch
    and the trigger envelope under it, the five modulation amounts as knobs, the filter's chart
    and LFO graph with their sliders, and "Mix" upright on the right.
*/
class SkewboxUI : public ColorShiftingComponent
{
public:
    explicit SkewboxUI (SkewboxProcessor& processor);
    ~SkewboxUI() override;

    void resized() override;

    SkewboxProcessor* processor;
    EnvGraph envGraph;
    QM_Button modeButton;
    EditorSliders sliders;
    std::unique_ptr<ADSR_GenGraph> adsrGraph;
    std::unique_ptr<BrickWallChart> chart;
    std::unique_ptr<WaveGeneratorGraph> lfoGraph;
};
