#pragma once

#include "editor/WaveGeneratorGraph.h"
#include "effect_editors/EditorSliders.h"
#include "gui_kit/controls/QM_IconComboBox.h"
#include "gui_kit/views/BrickWallChart.h"

class AutoFilterProcessor;

/**
    The filter stage's editor: the filter chart with its type picker (drag: "Freq" across, "Res"
    up), "Res" upright and "Freq" under it, the LFO's graph with its wave selector and the LFO's
    sliders. compactLayout (set by an owner before adding it, as the reverb's editor does) fits
    it into a narrow column: chart above graph, "Freq" and "%" for the LFO, no "Phase".
*/
class AutoFilterUI : public ColorShiftingComponent,
                     public juce::ChangeListener
{
public:
    explicit AutoFilterUI (AutoFilterProcessor& processor);
    ~AutoFilterUI() override;

    void paint (juce::Graphics&) override {}
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** Names, the LFO's wave and the type picker brought up to date from the processor. */
    void updateSliders();

    AutoFilterProcessor* processor;
    EditorSliders sliders;
    QM_IconComboBox typeSelector { "filterType" };
    std::unique_ptr<BrickWallChart> chart;
    std::unique_ptr<WaveGeneratorGraph> lfoGraph;
    bool compactLayout = false;
};
