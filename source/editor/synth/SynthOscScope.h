#pragma once

#include "gui_kit/ColorShiftingComponent.h"

#include <memory>

class FervorSynthAP;

/** A small oscilloscope of the synth's output with a phosphor-like afterglow: each new trace is
    drawn over a faded, slightly enlarged and lowered copy of the picture before, which lives in an
    image across frames. The timer drains the synth's scope FIFO into a history ring and repaints;
    once the output has been silent long enough for the glow to fade away it stops repainting and
    polls slowly until sound arrives again. Message thread only. */
class SynthOscScope : public ColorShiftingComponent,
                      public juce::Timer
{
public:
    static constexpr int timerMs = 50;
    static constexpr int idleTimerMs = 200;

    explicit SynthOscScope (FervorSynthAP& synth);
    ~SynthOscScope() override;

    const juce::Image& getImage() const noexcept           { return image; }
    const juce::Array<float>& getHistory() const noexcept   { return history; }
    int getWritePosition() const noexcept                   { return writePosition; }
    /** True while the scope repaints at its full rate. */
    bool isAnimating() const noexcept                       { return getTimerInterval() == timerMs; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

private:
    /** Reads what the audio thread published; the number of new samples (0 with 10 or fewer). */
    int readNewSamples();
    void drawTrace (float peak);

    juce::Image image { juce::Image::ARGB, 200, 50, true };
    std::unique_ptr<juce::Graphics> imageGraphics;
    FervorSynthAP& synth;
    juce::Array<float> history;
    int writePosition = 0;
    /** Frames since the output last held a non-zero sample (the glow is gone after a few). */
    int quietFrames = 0;
    bool traceDue = false;
    float lastPeak = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SynthOscScope)
};
