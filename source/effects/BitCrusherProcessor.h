#pragma once

#include "core/processor/InternalPlugin.h"
#include "core/dsp/SampleFifo.h"
#include "effects/AutoFilterProcessor.h"
#include "effects/ScopeTap.h"

/** The bit crusher ("BitCrusher", type id 17): every sample moves toward zero onto a multiple of
    2^-"Bits", then is held for "Rate Reduction" samples (a sample-and-hold whose groups run on
    across blocks, so the result does not depend on the host's block size). Gaussian noise at
    "Noise" dB, following the crushed signal while "Noise Mode" is on, runs through an embedded
    auto-filter and is added; "Spread" scales the side signal (0 % mono, 100 % unchanged, 200 %
    twice as wide). Every tenth output sample of each channel goes to the editor's stereo scope.

    Parameters reach the DSP at the start of each block; the noise comes from one generator that
    lives as long as the processor, into a buffer sized in prepare, so nothing allocates or
    reseeds on the audio thread. A mono block is crushed as a stereo pair of equal channels. */
class BitCrusherProcessor : public InternalPlugin
{
public:
    enum ParamIndex
    {
        enabledIndex = 0,
        mixIndex,
        noiseIndex,
        bitsIndex,
        rateReductionIndex,
        noiseModeIndex,
        filterEnabledIndex,
        filterMixIndex,
        filterFreqIndex,
        filterResIndex,
        filterLfoFreqIndex,
        filterLfoAmpIndex,
        filterWarpIndex,
        filterPhaseIndex,
        spreadIndex,
        numParameters
    };

    static constexpr int scopeSize = 1000;

    BitCrusherProcessor();
    ~BitCrusherProcessor() override;

    const juce::String getName() const override { return "BitCrusher"; }
    void releaseResources() override {}
    void setPlayHead (juce::AudioPlayHead* newPlayHead) override;
    void prepare (double sampleRate, int blockSize) override;
    void updateParameters() override;
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void saveExtraState (juce::ValueTree state) override;
    void loadExtraState (juce::ValueTree state) override;

    /** Fills count values of Gaussian noise (mean 0, standard deviation 1; Box-Muller pairs,
        cosine then sine) drawn from the given generator. Allocates nothing. */
    static void fillNoiseTable (juce::Random& random, float* destination, int count) noexcept;

    AutoFilterProcessor noiseFilter;
    SampleFifo scopeLeft, scopeRight;

private:
    void applyFixedRanges();

    juce::AudioBuffer<float> noiseBuffer, workBuffer;
    juce::Random noiseRandom;
    ScopeTap scopeTap;

    // The sample-and-hold: the held values and how far into its group the next sample is.
    float heldValue[2] = { 0.0f, 0.0f };
    int holdPosition = 0;

    // Taken from the parameters at the start of each block
    float noiseGain = 0.0f, step = 1.0f, spread = 1.0f;
    int hold = 1;
    bool noiseFollowsSignal = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BitCrusherProcessor)
};
