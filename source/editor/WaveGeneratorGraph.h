#pragma once

#include "editor/WaveformComboBox.h"
#include "gui_kit/ColorShiftingComponent.h"

#include <memory>

class MidiParam;
class MySharedData;
class WaveGenerator;

/** A scrolling trace of an oscillator used as a low-frequency oscillator, with a wave-shape
    selector ("wave") that fades in while the mouse is over the graph. Given a rate and a depth
    parameter it is also an XY pad: x sets the rate, y the depth, and the depth scales the trace.

    How owners use it (the synth editor, effect editors with an LFO, the automation editor):
    construct it on the generator (or none), call setParameters with the rate and depth
    parameters (none for a display only); to show the selector from the start call showSelector;
    to follow another generator call setGenerator and setParameters again. Owners that react to a
    new shape listen to getWaveSelector(): the graph itself hands the shape to its generator.

    Message thread only. The trace comes from the generator's display FIFO, which the audio thread
    fills and this graph alone drains; the graph never locks anything. */
class WaveGeneratorGraph : public ColorShiftingComponent,
                           public juce::Timer,
                           public juce::ChangeListener
{
public:
    static constexpr int ringSize = 512;

    explicit WaveGeneratorGraph (WaveGenerator* generator);
    ~WaveGeneratorGraph() override;

    /** Binds another generator (or none) and selects its wave type in the selector. */
    void setGenerator (WaveGenerator* newGenerator);
    WaveGenerator* getGenerator() const noexcept      { return generator; }

    /** The XY pad's parameters (either may be null; without a rate the graph is a display only). */
    void setParameters (MidiParam* rate, MidiParam* depth);
    MidiParam* getRateParameter() const noexcept      { return rateParam; }
    MidiParam* getDepthParameter() const noexcept     { return depthParam; }

    /** Makes the selector visible from the start, showing the generator's wave type. */
    void showSelector();

    WaveformComboBox& getWaveSelector() noexcept      { return selector; }

    /** When on (the default), pressing in the pad hides the selector until the release. */
    void setFadeOnHover (bool shouldFade) noexcept    { fadeOnHover = shouldFade; }
    bool getFadeOnHover() const noexcept              { return fadeOnHover; }

    /** The trace picture, drawn stretched over the component. */
    const juce::Image& getTraceImage() const noexcept { return image; }

    //==============================================================================
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

private:
    /** Scrolls the picture by the samples that arrived since the last frame and draws them. */
    void drawNewSamples();
    void setPadValues (juce::Point<float> position);
    void fadeOutSelector (int milliseconds);

    WaveGenerator* generator = nullptr;
    juce::Image image { juce::Image::RGB, 400, 20, true };
    float lastTraceY = 0.0f;   // where the previous strip ended, in image pixels
    MidiParam* rateParam = nullptr;
    MidiParam* depthParam = nullptr;
    WaveformComboBox selector { "wave" };
    bool fadeOnHover = true;
    juce::ComponentAnimator animator;
    std::shared_ptr<MySharedData> sharedData;   // keeps the shared data, and the look and feel it installs, alive
    juce::Array<float> ring;
    int writePosition = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveGeneratorGraph)
};
