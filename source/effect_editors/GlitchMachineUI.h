#pragma once

#include "editor/WaveGeneratorGraph.h"
#include "effect_editors/ChanceSequenceUI.h"
#include "effect_editors/EditorSliders.h"
#include "effect_editors/StutterViewer.h"
#include "gui_kit/views/AudioLevelIndicator.h"
#include "gui_kit/views/BrickWallChart.h"

class GlitchProcessor;

/**
    The glitch machine's editor: the input ("Thru") and output ("Glitches") meters with their gain
    faders, the last measure of input, the step chances that decide which sixteenths glitch, the
    "Grain" and "Pitch Shift" knob groups, and the repeats' filter chart with its LFO's graph.
    Without its step chances drawn the glitch machine never glitches: every chance starts at 0.
*/
class GlitchMachineUI : public ColorShiftingComponent,
                        public juce::SettableTooltipClient
{
public:
    explicit GlitchMachineUI (GlitchProcessor& processor);
    ~GlitchMachineUI() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    GlitchProcessor* processor;
    EditorSliders sliders;
    AudioLevelIndicator inputMeter, outputMeter;
    StutterViewer inputView;
    ChanceSequenceUI stepView;
    std::unique_ptr<BrickWallChart> chart;
    std::unique_ptr<WaveGeneratorGraph> lfoGraph;
};
