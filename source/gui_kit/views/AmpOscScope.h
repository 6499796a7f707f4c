#pragma once

#include "gui_kit/ColorShiftingComponent.h"

class OverdriveProcessor;
class SampleFifo;

/** Oscillogram of the overdrive's output: a trace over the latest 300 samples of the processor's
    scope FIFO whose afterimages drift sideways and fade. The view is the FIFO's one reader; the
    processor must outlive it (the overdrive's editor owns the view). Without a processor the view
    shows only its well. */
class AmpOscScope : public ColorShiftingComponent,
                    public juce::Timer
{
public:
    explicit AmpOscScope (OverdriveProcessor* processor);
    ~AmpOscScope() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    const juce::Image& getImage() const noexcept { return image; }
    int getWriteIndex() const noexcept { return writeIndex; }

private:
    SampleFifo* fifo = nullptr;
    juce::Image image;
    std::unique_ptr<juce::Graphics> imageGraphics;
    juce::Random random;
    float driftX = 0.0f, driftY = 0.0f, fadeOffset = 0.8f, stepScale = 0.0f;
    juce::Array<float> buffer;
    int writeIndex = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AmpOscScope)
};
