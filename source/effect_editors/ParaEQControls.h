#pragma once

#include "effect_editors/EditorSliders.h"
#include "effect_editors/ParaFreqGraph.h"
#include "gui_kit/controls/BasicSelector.h"

class ParametricEQProcessor;

/**
    The parametric equaliser's editor: a band selector ("1" .. "4"), the selected band's
    frequency, gain and width knobs, and the response graph with a handle per band. The selector
    and the graph's selection follow each other; the knobs follow the selection (band 1 while
    none is selected).
*/
class ParaEQControls : public ColorShiftingComponent,
                       public juce::ChangeListener
{
public:
    static constexpr int numKnobs = 3;

    explicit ParaEQControls (ParametricEQProcessor& processor);
    ~ParaEQControls() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** The band the knobs edit (0 .. 3). */
    int getKnobBand() const noexcept { return knobBand; }

    ParametricEQProcessor* processor;
    ParaFreqGraph graph;
    BasicSelector bandSelector;
    juce::OwnedArray<QM_Slider> sliders;

private:
    void showBand (int index);

    int knobBand = 0;
};
