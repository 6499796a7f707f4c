#pragma once

#include "gui_kit/ColorShiftingComponent.h"

class SampleFifo;

/** Oscillogram of a processor's scope FIFO: a trace over the latest 300 samples whose
    afterimages drift sideways and fade. The owner passes the FIFO (the Overdrive's scope FIFO);
    without one the view shows only its well. */
class AmpOscScope : public ColorShiftingComponent,
                    public juce::Timer
{
public:
    explicit AmpOscScope (SampleFifo* scopeFifo);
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
