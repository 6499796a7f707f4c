#pragma once

#include "core/processor/InternalPlugin.h"
#include "effects/CompressorProcessor.h"
#include "effects/MultiBandEQProcessor.h"

/**
    The multiband compressor ("Multiband Compressor", type id 3): the embedded band-split equaliser
    divides the input into Lo (its band below 300 Hz), Mid (its two bands from 300 Hz to 2.2 kHz)
    and Hi (its band above 2.2 kHz); each part runs through a compressor of its own and the parts are
    summed again. The splitter's bands add up to an all-pass, so below every threshold the effect
    keeps the level of every frequency. "Lo Mix", "Mid Mix" and "Hi Mix" are one shared dry/wet
    amount: the sum of the uncompressed parts against the sum of the compressed ones. Each band's
    compressor controls are re-exposed with the band's prefix.

    Threads: prepare runs while no audio runs through the processor; the mix is read from its
    parameter at the start of every block; process runs on the audio thread, in slices of at most
    the prepared block size, without allocating.
*/
class MBandCompressorProcessor : public InternalPlugin
{
public:
    enum ParamIndex
    {
        loMixIndex = 0,
        midMixIndex,
        hiMixIndex,
        firstBandIndex,
        paramsPerBand = 8
    };

    enum Band
    {
        lo = 0,
        mid,
        hi,
        numBands
    };

    MBandCompressorProcessor();
    ~MBandCompressorProcessor() override;

    const juce::String getName() const override { return "Multiband Compressor"; }
    void releaseResources() override {}
    void setPlayHead (juce::AudioPlayHead* newPlayHead) override;
    void prepare (double sampleRate, int blockSize) override;
    void updateParameters() override;
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void loadExtraState (juce::ValueTree) override {}
    void saveExtraState (juce::ValueTree) override {}

    /** The compressor of a band (lo, mid or hi). */
    CompressorProcessor& getBandCompressor (int band) noexcept;

    CompressorProcessor hiBand, midBand, loBand;
    MultiBandEQProcessor splitter;
    juce::AudioBuffer<float> bandBufferA, bandBufferB;

private:
    void processSlice (juce::AudioBuffer<float>& buffer, int start, int numSamples) noexcept;
    void splitInput (const juce::AudioBuffer<float>& buffer, int start, int numSamples) noexcept;
    float* bandSlice (int splitterBand, int channel) noexcept;

    juce::MidiBuffer noMidi;
    int sliceLength = 0;
    float targetMix = 1.0f, lastMix = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MBandCompressorProcessor)
};
