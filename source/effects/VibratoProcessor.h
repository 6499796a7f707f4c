#pragma once

#include "core/dsp/SampleFifo.h"
#include "core/processor/InternalPlugin.h"
#include "effects/LfoDelayRead.h"
#include "effects/dsp/VarispeedResampler.h"
#include "synth/lfo/WaveGenProcessor.h"

#include <array>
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
class VibratoProcessor : public InternalPlugin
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

    static constexpr int sliceLength = 256;
    static constexpr double minRingSeconds = 2.0;
    static constexpr double maxFeedbackSeconds = 1.0;

    /** The factor of the LFO step correction's scale (see LfoDelayRead::correctionScale). */
    static constexpr double correctionFactor = 8.0 * 1024.0;

    VibratoProcessor();
    ~VibratoProcessor() override;

    const juce::String getName() const override { return "Vibrato"; }
    void releaseResources() override {}
    void setPlayHead (juce::AudioPlayHead* newPlayHead) override;
    void prepare (double sampleRate, int blockSize) override;
    void updateParameters() override;
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    juce::Component* createEffectEditor() override;
    void saveExtraState (juce::ValueTree state) override;
    void loadExtraState (juce::ValueTree state) override;

    /** The delay ring's used length: one bar of the shared tempo, within the room prepare gave. */
    int getDelayLength() const noexcept { return delayLength.load (std::memory_order_relaxed); }

    /** The feedback delay in samples: one sixteenth note, at least a slice. */
    int getFeedbackLength() const noexcept { return feedbackLength.load (std::memory_order_relaxed); }

    /** Decimated left and right output for the editor's scope (every tenth sample). */
    std::array<SampleFifo, 2> scopeFifos;

    WaveGenProcessor lfo;

private:
    void processSlice (juce::AudioBuffer<float>& slice);
    void updateRingLengths() noexcept;
    void pushScope (int n) noexcept;

    VarispeedResampler resampler;
    LfoDelayRead delayRead;
    juce::AudioBuffer<float> delayStorage, wetBlock, feedbackStorage;
    std::atomic<int> delayLength { 2048 }, feedbackLength { sliceLength };
    int writePosition = 0, feedbackPosition = 0, scopePhase = 0;
    double previousDepth = 0.0, previousFeedback = 0.0;

    // Taken from the parameters at the start of each block
    double depthSamples = 0.0, feedbackGain = 0.0;
    float width = 1.5f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VibratoProcessor)
};
