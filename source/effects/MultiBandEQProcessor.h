#pragma once

#include "core/processor/InternalPlugin.h"
#include "effects/FFTProcessor.h"
#include "effects/dsp/LinkwitzRiley.h"

#include <array>
#include <atomic>

/**
    The band-split equaliser ("MultiBand EQ", type id 5): splits its input into four bands at the
    fixed crossovers 300, 1200 and 2200 Hz with fourth-order Linkwitz-Riley filters whose bands
    add up to an all-pass (flat magnitude), gives each band a smoothed gain ("Low", "Mid",
    "Mid Hi", "Hi") and sums the bands again. Built-in effect on its own, and the splitter the
    multiband compressor embeds.

    Threads: prepare designs the filters and runs while no audio runs through the processor (the
    host's callback lock, or the embedder's prepare). The band gains are read from their
    parameters' values at the start of every block on the audio thread; a block longer than the
    prepared size runs in slices of that size. The response curve is written on the audio thread
    and read by the editor; its points are atomics.
*/
class MultiBandEQProcessor : public InternalPlugin
{
public:
    enum ParamIndex
    {
        mixIndex = 0,
        lowGainIndex,
        midGainIndex,
        midHiGainIndex,
        hiGainIndex,
        freqLoIndex,
        freqHiIndex
    };

    static constexpr int numBands = 4;
    static constexpr int numCurvePoints = 64;
    static constexpr std::array<double, numBands - 1> crossovers { 300.0, 1200.0, 2200.0 };
    static constexpr double gainRampSeconds = 0.01;

    MultiBandEQProcessor();
    ~MultiBandEQProcessor() override;

    const juce::String getName() const override { return "MultiBand EQ"; }
    void releaseResources() override {}
    void setPlayHead (juce::AudioPlayHead* newPlayHead) override;
    void prepare (double sampleRate, int blockSize) override;
    void updateParameters() override;
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    /** Splits one channel's samples into the four bands: bandOutputs[k] receives band k
        (numSamples values; a null pointer skips the band, and the input may be one of the
        outputs). Advances the channel's crossover state, which the processor's own process uses
        too, so an embedder calls either this or processBlock. Audio thread; does nothing before
        the first prepare. */
    void splitBands (int channel, const float* input, float* const* bandOutputs, int numSamples) noexcept;

    /** Linear target gain of band k from its gain parameter (0 at -100 dB or below). */
    float getBandTargetGain (int band) const noexcept;

    /** The magnitude (linear, 1 = unchanged) of the summed band response at 64 mel-spaced points
        from 20 Hz to 20 kHz, for the band gains applied at the end of the last block. */
    float getResponsePoint (int point) const noexcept { return responseCurve[(size_t) point].load (std::memory_order_relaxed); }

    /** The frequency of a response point. */
    static double responsePointFrequency (int point) noexcept;

    FFTProcessor analyser;

private:
    using Crossover = Dsp::LinkwitzRileyCrossover<numBands>;
    using BandGains = std::array<float, numBands>;

    void processSlice (juce::AudioBuffer<float>& buffer, int start, int numSamples, int numChannels) noexcept;
    void computeResponseCurve (const BandGains& bandGains) noexcept;
    BandGains currentGains() const noexcept;

    Crossover crossover;
    std::array<Crossover::State, 2> channelStates {};
    std::array<std::array<Dsp::complex_t, numBands>, numCurvePoints> pointResponses {};
    std::array<juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>, numBands> gains;
    BandGains curveGains {};
    std::array<std::atomic<float>, numCurvePoints> responseCurve {};
    juce::MidiBuffer analyserMidi;
    int sliceLength = 0;
    bool prepared = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MultiBandEQProcessor)
};
