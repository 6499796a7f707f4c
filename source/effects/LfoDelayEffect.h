#pragma once

#include "core/dsp/SampleFifo.h"
#include "core/processor/InternalPlugin.h"
#include "effects/LfoDelayRead.h"
#include "effects/dsp/VarispeedResampler.h"
#include "synth/lfo/WaveGenProcessor.h"

#include <array>
#include <atomic>

/** The road the flanger and the vibrato share: a delay ring read back at a position that an
    embedded LFO sweeps, a feedback path one sixteenth note of the shared tempo long, and a stereo
    width stage on the delayed signal.

    Each block is processed in slices of at most sliceLength samples (the feedback cannot come
    back sooner than a slice). In every slice the feedback ring's sound from a sixteenth note ago
    is added to the input; the sum goes into the delay ring; the read sits "Depth" behind the
    writing and swings by the LFO (LfoDelayRead: depth changes glide over the slice); the delayed
    signal goes into the feedback ring (ramped to the current "Feedback"), is widened by "Spread"
    and fed to the scope. What the effect makes of the delayed signal is its own (processSlice).

    The rings are sized by prepareRings at the processor's own rate; a tempo change only moves
    their used lengths, so nothing allocates on the audio thread. */
class LfoDelayEffect : public InternalPlugin
{
public:
    /** The parameters both effects have at the same places. */
    static constexpr int sharedDepthIndex = 1, sharedFeedbackIndex = 2;

    static constexpr int sliceLength = 256;
    static constexpr double maxFeedbackSeconds = 1.0;

    /** The factor of the LFO step correction's scale (see LfoDelayRead::correctionScale): 8 x 1024,
        so a step of the LFO takes about a thousandth of its cycle. */
    static constexpr double correctionFactor = 8.0 * 1024.0;

    ~LfoDelayEffect() override;

    void releaseResources() override {}
    void setPlayHead (juce::AudioPlayHead* newPlayHead) override;
    void updateParameters() override;
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void saveExtraState (juce::ValueTree state) override;
    void loadExtraState (juce::ValueTree state) override;

    /** The feedback delay in samples now in use: one sixteenth note, at least a slice. */
    int getFeedbackLength() const noexcept { return feedbackLength.load (std::memory_order_relaxed); }

    /** Decimated left and right delayed signal for the editor's scope (every tenth sample). */
    std::array<SampleFifo, 2> scopeFifos;

    WaveGenProcessor lfo;

protected:
    /** Stereo in and out, the LFO a sine with the delay read's settings, rings of a first size. */
    LfoDelayEffect();

    /** Sizes the rings at the processor's own rate (the delay ring to delayRingSamples) and
        prepares the read and the LFO. */
    void prepareRings (double sampleRate, int blockSize, int delayRingSamples);

    /** One slice's delayed signal, left in wetBlock: the feedback comes back into the slice, the
        slice goes into delayRing (a view of delayStorage), the LFO's sweep reads it back (its
        steps smoothed when correctSteps) and the result is widened by width. */
    void renderDelayedSlice (juce::AudioBuffer<float>& slice, juce::AudioBuffer<float>& delayRing, bool correctSteps);

    /** What the effect makes of one slice. */
    virtual void processSlice (juce::AudioBuffer<float>& slice) = 0;

    void updateFeedbackLength() noexcept;

    juce::AudioBuffer<float> delayStorage, wetBlock;
    int writePosition = 0;

    // Taken from the parameters at the start of each block; width is the effect's own
    double depthSamples = 0.0, feedbackGain = 0.0;
    float width = 1.0f;

private:
    void pushScope (int n) noexcept;

    VarispeedResampler resampler;
    LfoDelayRead delayRead;
    juce::AudioBuffer<float> feedbackStorage;
    std::atomic<int> feedbackLength { sliceLength };
    int feedbackPosition = 0, scopePhase = 0;
    double previousDepth = 0.0, previousFeedback = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LfoDelayEffect)
};
