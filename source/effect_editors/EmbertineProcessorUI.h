#pragma once

#include "effect_editors/EditorSliders.h"
#include "gui_kit/controls/QM_Button.h"
#include "gui_kit/views/DynamicsCurveGraph.h"

class EmbertineProcessor;

/** The Embertine saturation's editor: its graphic equaliser's own editor, the "Limit" and
    "Filter" switches and the "Q" and "Mix" knobs beside it. */
class EmbertineProcessorUI : public ColorShiftingComponent,
                             public juce::Value::Listener
{
public:
    explicit EmbertineProcessorUI (EmbertineProcessor& processor);
    ~EmbertineProcessorUI() override;

    void paint (juce::Graphics&) override {}
    void resized() override;
    void valueChanged (juce::Value&) override {}

    EmbertineProcessor* processor;
    EditorSliders sliders;
    QM_Button limitButton, filterButton;
    std::unique_ptr<juce::Component> equaliser;
    /** The inner compressor's curve: part of the editor, never placed. */
    std::unique_ptr<DynamicsCurveGraph> curve;
};
