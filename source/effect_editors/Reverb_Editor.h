#pragma once

#include "effect_editors/EditorSliders.h"

class ReverbProcessor;

/** The reverb's editor: four knobs ("Size", "Width", "Damping", "PreDelay"), the compact editor
    of the reverb's filter stage, and "Mix" upright on the right ("Freeze" has no control here). */
class Reverb_Editor : public ColorShiftingComponent
{
public:
    explicit Reverb_Editor (ReverbProcessor& processor);
    ~Reverb_Editor() override;

    void paint (juce::Graphics&) override {}
    void resized() override;

    ReverbProcessor* processor;
    EditorSliders sliders;
    std::unique_ptr<juce::Component> filterEditor;
};
