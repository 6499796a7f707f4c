#pragma once

#include "gui_kit/ColorShiftingComponent.h"

#include <memory>

class FervorSynthAP;

/** A plot of the last piece of wave that the first oscillator of the synth's first voice made,
    redrawn every two seconds. The synth editor's "Wave" button opens it (debug mode only). The
    samples are copied under the synthesiser's voice lock, under which the voices render. */
class SynthDebugUI : public ColorShiftingComponent,
                     public juce::Timer
{
public:
    static constexpr int timerMs = 2000;

    explicit SynthDebugUI (FervorSynthAP& synth);
    ~SynthDebugUI() override;

    const juce::Image& getImage() const noexcept   { return image; }

    void paint (juce::Graphics&) override;
    void resized() override {}
    void timerCallback() override                  { repaint(); }

private:
    juce::Image image { juce::Image::ARGB, 1000, 300, true };
    std::unique_ptr<juce::Graphics> imageGraphics;
    FervorSynthAP& synth;
    std::vector<float> samples;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SynthDebugUI)
};
