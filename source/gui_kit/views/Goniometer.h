#pragma once

#include "gui_kit/ColorShiftingComponent.h"

#include <memory>

class MidiParam;
class MySharedData;
class SampleFifo;

/** Stereo display of a left and a right FIFO: points (left across, right down) and a stroked
    trace inside a slowly rotating, zooming feedback image; also an XY pad for two parameters. */
class Goniometer : public ColorShiftingComponent,
                   public juce::Timer
{
public:
    Goniometer (SampleFifo& left, SampleFifo& right);
    ~Goniometer() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    /** One frame: drains the FIFOs into the persistent image. Returns the number of points drawn. */
    int renderFrame();

    const juce::Image& getImage() const noexcept { return image; }
    float getLevel() const noexcept { return level; }

    MidiParam* xParam = nullptr;
    MidiParam* yParam = nullptr;

    float rotation = 0.0f;
    float scale = 1.05f;
    float fade = 0.75f;

private:
    SampleFifo& leftFifo;
    SampleFifo& rightFifo;
    std::shared_ptr<MySharedData> sharedData;
    juce::Array<float> leftBuffer, rightBuffer;
    juce::Image image;
    std::unique_ptr<juce::Graphics> imageGraphics;
    float level = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Goniometer)
};
