#pragma once

#include "core/dsp/SampleFifo.h"
#include "core/processor/InternalPlugin.h"
#include "effects/LfoDelayRead.h"
#include "effects/dsp/VarispeedResampler.h"
#include "synth/lfo/WaveGenProcessor.h"

#include <array>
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
class FlangerProcessor : public InternalPlugin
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

    static constexpr int sliceLength = 256;
    static constexpr double maxFeedbackSeconds = 1.0;
    static constexpr float outputGain = 0.7f;

    /** The factor of the correction scale (see LfoDelayRead::correctionScale): 8 x 1024, so a step
        of the LFO takes about a thousandth of its cycle, 2.5 ms at one cycle per bar at 120 bpm. */
    static constexpr double correctionFactor = 8.0 * 1024.0;

    FlangerProcessor();
    ~FlangerProcessor() override;

    const juce::String getName() const override { return "Flanger"; }
    void releaseResources() override {}
    void setPlayHead (juce::AudioPlayHead* newPlayHead) override;
    void prepare (double sampleRate, int blockSize) override;
    void updateParameters() override;
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    juce::Component* createEffectEditor() override;
    void saveExtraState (juce::ValueTree state) override;
    void loadExtraState (juce::ValueTree state) override;

    /** The feedback delay in samples now in use: one sixteenth note, at least a slice. */
    int getFeedbackLength() const noexcept { return feedbackLength.load (std::memory_order_relaxed); }

    /** Whether the LFO's steps are smoothed (on unless switched off). */
    std::atomic<bool> correctionEnabled { true };

    /** Decimated left and right delayed signal for the editor's scope (every tenth sample). */
    std::array<SampleFifo, 2> scopeFifos;

    WaveGenProcessor lfo;

private:
    void processSlice (juce::AudioBuffer<float>& slice);
    void updateFeedbackLength() noexcept;
    void pushScope (int n) noexcept;

    VarispeedResampler resampler;
    LfoDelayRead delayRead;
    juce::AudioBuffer<float> delayRing, delayedBlock, feedbackStorage;
    std::atomic<int> feedbackLength { sliceLength };
    int writePosition = 0, feedbackPosition = 0, scopePhase = 0;
    double previousDepth = 0.0, previousFeedback = 0.0;

    // Taken from the parameters at the start of each block
    double depthSamples = 0.0, feedbackGain = 0.0;
    float width = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FlangerProcessor)
};
