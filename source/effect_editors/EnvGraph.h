#pragma once

#include "gui_kit/ColorShiftingComponent.h"

class EnvFollowerProcessor;
class MidiParam;

/**
    The envelope follower's display: the input level (dB, lower two thirds, over a floor 15 dB
    under the threshold) and the envelope (0..1, upper third) of the last 300 blocks, drained from
    the follower's two display FIFOs. Given a threshold parameter, a press or drag sets it from
    the height (top = its maximum). Message thread; the timer (40 ms) repaints only when a FIFO
    delivered something or the threshold moved.
*/
class EnvGraph : public ColorShiftingComponent,
                 public juce::Timer
{
public:
    static constexpr int historyLength = 300;

    explicit EnvGraph (EnvFollowerProcessor& source, MidiParam* param = nullptr);
    ~EnvGraph() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void timerCallback() override;

    /** Takes what the FIFOs hold into the histories; returns the number of values read. */
    int drainFifos();
    /** The level floor in dB: 15 dB under the threshold (-100..0), -100 without a parameter. */
    float floorDb() const;

    /** The two paths in their own units (level: x 0..299, y = -dB; envelope: x 0..299, y 0..1). */
    juce::Path makeLevelPath (float floor) const;
    juce::Path makeEnvelopePath() const;

    EnvFollowerProcessor* source;
    MidiParam* param;
    juce::Array<float> levelHistory, envelopeHistory;
    int levelWritePos = 0, envelopeWritePos = 0;

private:
    void setFromMouse (const juce::MouseEvent&);
    float shownFloor = 0.0f;
};
