#pragma once

#include "gui_kit/ColorShiftingComponent.h"

#include <memory>

class MidiParam;
class MySharedData;
class RingModProcessor;

/** Circular trace of the ring modulator's scope FIFO: the signal bends the radius of a spinning
    circle inside a rotating, zooming feedback image. The processor must outlive the view. Also
    an XY pad for two parameters; the owner binds both before the view is first shown. All work
    happens in paint. */
class CircleScope : public ColorShiftingComponent,
                    public juce::Timer
{
public:
    explicit CircleScope (RingModProcessor* ringModulator);
    ~CircleScope() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void timerCallback() override { repaint(); }

    /** One frame of the picture (the body of paint, minus the final blit). Returns the number of
        samples drained from the processor's scope FIFO. */
    int renderFrame();

    const juce::Image& getImage() const noexcept { return image; }

    MidiParam* xParam = nullptr;
    MidiParam* yParam = nullptr;

    juce::Colour traceColour { 0xff00008b };
    float phase = 0.0f, spin = 0.2f, fade = 0.75f, hueDrift = 0.0f, saturation = 0.3f, rotation = 0.03f, zoom = 0.03f;

private:
    RingModProcessor* processor = nullptr;
    std::shared_ptr<MySharedData> sharedData;
    juce::Image image;
    float buffer[512] = {};
    juce::Point<float> lastPoint;
    juce::AffineTransform previousTransform;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CircleScope)
};
