#pragma once

#include "effects/LfoDelayEffect.h"

#include <atomic>

/** The vibrato ("Vibrato", type id 35): pitch vibrato by a delay line whose read position an
    embedded LFO moves, with a feedback echo one sixteenth note of the shared tempo long and a
    stereo width stage on the result. The output is the processed signal alone; the output
    stage's "Mix" blends it with the dry signal.

    Road of one block, in slices of at most sliceLength samples (the feedback cannot come back
    sooner than a slice): the feedback ring's sound from a sixteenth note ago is added to the
    input; the sum goes into the delay ring; the read sits "Depth" behind the writing and swings
    by the scaled LFO (LfoDelayRead: depth changes glide over the slice); the result goes into
    the feedback ring (ramped to the current "Feedback"), is widened by "Spread" and fed to the
    scope.

    "Depth" is read as milliseconds in every units mode (a value in measures counts as that many
    milliseconds), so the read never strays further than the ring holds. The rings are sized by
    prepare at the processor's own rate; a tempo change only moves their used lengths (a bar for
    the delay ring, a sixteenth note for the feedback ring), so nothing allocates on the audio
    thread. */
class VibratoProcessor : public LfoDelayEffect
{
public:
    enum ParamIndex
    {
        mixIndex = 0,
        depthIndex,
        feedbackIndex,
        freqIndex,
        skewIndex,
        spreadIndex,
        numParameters
    };

    static constexpr double minRingSeconds = 2.0;

    VibratoProcessor();
    ~VibratoProcessor() override;

    const juce::String getName() const override { return "Vibrato"; }
    void prepare (double sampleRate, int blockSize) override;
    void updateParameters() override;

    /** The delay ring's used length: one bar of the shared tempo, within the room prepare gave. */
    int getDelayLength() const noexcept { return delayLength.load (std::memory_order_relaxed); }

private:
    void processSlice (juce::AudioBuffer<float>& slice) override;
    void updateDelayLength() noexcept;

    std::atomic<int> delayLength { 2048 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VibratoProcessor)
};
