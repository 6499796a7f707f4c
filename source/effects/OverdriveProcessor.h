#pragma once

#include "core/processor/InternalPlugin.h"
#include "core/dsp/SampleFifo.h"
#include "effects/CompressorProcessor.h"
#include "effects/MultiBandEQProcessor.h"
#include "effects/ScopeTap.h"
#include "effects/dsp/OverdriveOversampler.h"

#include <array>

/** The overdrive ("Overdrive 5", type id 18): a pre gain, a "Fatten" power curve (x -> x |x|^e,
    e = 1 / (2h + 1), h the control's normalised position) and a soft clip drive four oversampled
    polynomial stages of orders 2 to 5 ("Dist B" to "Dist E"); their weighted sum is high-passed
    at 5 Hz, soft-clipped and added to the driven signal, which then runs through an embedded
    three-band equaliser, an embedded compressor and an output "Gain". Every tenth output sample
    (the mean of the two channels) feeds the editor's oscilloscope. A new overdrive starts off.

    Parameters reach the DSP at the start of each block; the gains glide across a block when they
    change. Buffers are sized in prepare at the processor's own rate and block size; nothing
    allocates, locks or waits on the audio thread. The equaliser's and the compressor's own
    settings travel in the state as nested children. */
class OverdriveProcessor : public InternalPlugin
{
public:
    enum ParamIndex
    {
        enabledIndex = 0,
        mixIndex,
        preGainIndex,
        fattenIndex,
        distBIndex,
        distCIndex,
        distDIndex,
        distEIndex,
        lowIndex,
        midIndex,
        midHiIndex,
        hiIndex,
        thresholdIndex,
        ratioIndex,
        gainIndex,
        numParameters
    };

    static constexpr int numStages = 4;
    static constexpr int scopeSize = 512;
    static constexpr double dcBlockerFrequency = 5.0;

    OverdriveProcessor();
    ~OverdriveProcessor() override;

    const juce::String getName() const override { return "Overdrive 5"; }
    void setPlayHead (juce::AudioPlayHead* newPlayHead) override;
    void prepare (double sampleRate, int blockSize) override;
    void updateParameters() override;
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void saveExtraState (juce::ValueTree state) override;
    void loadExtraState (juce::ValueTree state) override;

    /** The exponent of the fatten curve for a normalised "Fatten" position (1 at 0, 1/3 at 1). */
    static float fattenExponent (float normalisedFatten) noexcept;

    /** Output samples for the editor's oscilloscope (written by the audio thread only). */
    SampleFifo scopeFifo;

    MultiBandEQProcessor eq;
    CompressorProcessor compressor;

private:
    void applyFixedShapes();

    std::array<OverdriveOversampler, numStages> harmonicStage;
    juce::AudioBuffer<float> stageInput, harmonicSum, driveBuffer;
    std::array<juce::IIRFilter, 2> dcBlocker;
    ScopeTap scopeTap;

    // Taken from the parameters at the start of each block
    bool enabled = false;
    float preGain = 1.0f, outputGain = 1.0f, exponent = 1.0f;
    std::array<float, numStages> amounts {};
    float lastPreGain = 1.0f, lastOutputGain = 1.0f;   // reached at the end of the previous block

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OverdriveProcessor)
};
