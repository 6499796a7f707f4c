#pragma once

#include "gui_kit/ColorShiftingComponent.h"

#include <memory>

class MidiParam;
class MySharedData;
class SampleFifo;

/** Circular trace of one scope FIFO (the ring modulator's): the signal bends the radius of a
    spinning circle inside a rotating, zooming feedback image. Also an XY pad for two parameters;
    the owner binds both before the view is first shown. All work happens in paint. */
class CircleScope : public ColorShiftingComponent,
                    public juce::Timer
{
public:
    explicit CircleScope (SampleFifo* scopeFifo);
    ~CircleScope() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void timerCallback() override { repaint(); }

    /** One frame of the picture (the body of paint, minus the final blit). Returns the number of
        samples drained from the FIFO. */
    int renderFrame();

    const juce::Image& getImage() const noexcept { return image; }

    MidiParam* xParam = nullptr;
    MidiParam* yParam = nullptr;

    juce::Colour traceColour { 0xff00008b };
    float phase = 0.0f, spin = 0.2f, fade = 0.75f, hueDrift = 0.0f, saturation = 0.3f, rotation = 0.03f, zoom = 0.03f;

private:
    SampleFifo* fifo = nullptr;
    std::shared_ptr<MySharedData> sharedData;
    juce::Image image;
    float buffer[512] = {};
    juce::Point<float> lastPoint;
    juce::AffineTransform previousTransform;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CircleScope)
};
