#pragma once

#include "effect_editors/ChanceSequenceUI.h"
#include "effect_editors/EditorSliders.h"

class GaterProcessor;

/** The chance gate's editor: the step chances that open the gate (every chance starts at 0, so
    the gate stays shut until they are drawn) over the envelope's "Attack" and "Release". */
class GaterMachineUI : public ColorShiftingComponent,
                       public juce::SettableTooltipClient
{
public:
    explicit GaterMachineUI (GaterProcessor& processor);

    void paint (juce::Graphics&) override {}
    void resized() override;

    GaterProcessor* processor;
    EditorSliders sliders;
    ChanceSequenceUI stepView;
};
