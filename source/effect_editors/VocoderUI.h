#pragma once

#include "effect_editors/EditorSliders.h"

class Vocoder;

/** The pitch-shift vocoder's editor: a "Pitch Shift" knob ("Mix" has no control here). Lays
    itself out again on every change message of the processor. */
class VocoderUI : public ColorShiftingComponent,
                  public juce::ChangeListener
{
public:
    explicit VocoderUI (Vocoder& processor);
    ~VocoderUI() override;

    void paint (juce::Graphics&) override {}
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override { resized(); }

    Vocoder* processor;
    EditorSliders sliders;
};
