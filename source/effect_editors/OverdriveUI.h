#pragma once

#include "effect_editors/EditorSliders.h"
#include "gui_kit/views/AmpOscScope.h"
#include "gui_kit/views/DynamicsCurveGraph.h"

class OverdriveProcessor;

/** The overdrive's editor: "Pre Gain" upright at the left, the output scope over the five
    distortion knobs, the three-band equaliser's own editor, and the inner compressor's curve with
    its "Threshold", "Ratio", "Gain" and "Mix" bars. */
class OverdriveUI : public ColorShiftingComponent,
                    public juce::Value::Listener
{
public:
    explicit OverdriveUI (OverdriveProcessor& processor);
    ~OverdriveUI() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void valueChanged (juce::Value&) override {}

    OverdriveProcessor* processor;
    EditorSliders sliders;
    AmpOscScope scope;
    std::unique_ptr<DynamicsCurveGraph> curve;
    std::unique_ptr<juce::Component> equaliser;
};
