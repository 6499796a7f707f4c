#pragma once

#include "effects/LfoDelayEffect.h"

#include <atomic>

/** The flanger ("Flanger", type id 8): the input read back from a delay ring at a delay that an
    embedded LFO sweeps (up to "Depth" milliseconds), with a feedback path one sixteenth note of the
    shared tempo long and a stereo width stage on the delayed signal.

    Road of one block, in slices of at most sliceLength samples (the feedback cannot come back
    sooner than a slice): the feedback ring's sound from one sixteenth note ago is added to the
    input; the sum goes into the delay ring; the LFO block becomes the read plan of the ring
    (LfoDelayRead), the LFO's steps are smoothed; the delayed signal goes into the feedback ring
    (ramped to the current "Feedback"), is widened by "Spread" and fed to the scope; the output is
    0.7 x (input + feedback) + 0.7 x delayed.

    The rings are sized by prepare at the processor's own rate: the delay ring holds two seconds,
    the feedback ring room for a sixteenth note of up to maxFeedbackSeconds (a bar of 16 s); a
    tempo change only moves the used length of the feedback ring. Parameters reach the DSP at the
    start of each block (updateParameters); nothing allocates on the audio thread. */
class FlangerProcessor : public LfoDelayEffect
{
public:
    enum ParamIndex
    {
        mixIndex = 0,
        depthIndex,
        feedbackIndex,
        freqIndex,
        warpIndex,
        spreadIndex,
        numParameters
    };

    static constexpr float outputGain = 0.7f;

    FlangerProcessor();
    ~FlangerProcessor() override;

    const juce::String getName() const override { return "Flanger"; }
    void prepare (double sampleRate, int blockSize) override;
    void updateParameters() override;

    /** Whether the LFO's steps are smoothed (on unless switched off). */
    std::atomic<bool> correctionEnabled { true };

private:
    void processSlice (juce::AudioBuffer<float>& slice) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FlangerProcessor)
};
