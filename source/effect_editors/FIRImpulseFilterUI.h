#pragma once

#include "effect_editors/EditorSliders.h"
#include "gui_kit/views/IR_Histogram.h"

class ConvolutionProcessor;

/** The impulse-response tester's editor: "Mix" upright on the left, a "load" button that picks an
    audio file and loads it as the impulse response, and the response strip along the bottom. */
class FIRImpulseFilterUI : public ColorShiftingComponent,
                           public juce::Button::Listener,
                           public juce::ChangeListener
{
public:
    explicit FIRImpulseFilterUI (ConvolutionProcessor& processor);
    ~FIRImpulseFilterUI() override;

    void paint (juce::Graphics&) override {}
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}

    ConvolutionProcessor* processor;
    EditorSliders sliders;
    juce::DrawableButton loadButton { "load", juce::DrawableButton::ImageFitted };
    std::unique_ptr<IR_Histogram> histogram;

private:
    std::unique_ptr<juce::FileChooser> chooser;
};
