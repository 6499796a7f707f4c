#pragma once

#include "core/InternalPlugin.h"
#include "effects/FFTProcessor.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>

/**
    The band-split equaliser ("MultiBand EQ", type id 5): splits its input into four bands at the
    fixed crossovers 300, 1200 and 2200 Hz with second-order low- and high-pass filters, gives each
    band a smoothed gain ("Low", "Mid", "Mid Hi", "Hi") and sums the bands again. Built-in effect
    on its own, and the splitter the multiband compressor embeds.

    Threads: prepare replaces the filter coefficients and runs while no audio runs through the
    processor (the host's callback lock, or the embedder's prepare). The gains are read on the
    audio thread through their value objects. The response curve is written on the audio thread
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
    static constexpr std::array<double, 3> crossovers { 300.0, 1200.0, 2200.0 };
    static constexpr double filterQ = 1.4142135;

    MultiBandEQProcessor();
    ~MultiBandEQProcessor() override;

    const juce::String getName() const override { return "MultiBand EQ"; }
    void releaseResources() override {}
    void setPlayHead (juce::AudioPlayHead* newPlayHead) override;
    void prepare (double sampleRate, int blockSize) override;
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    juce::Component* createEffectEditor() override;

    /** Runs band k's filters (low-pass, then high-pass; a band edge without a filter is skipped)
        over one channel's samples in place, advancing that band's state for the channel. Audio
        thread; does nothing before the first prepare. */
    void filterBand (int band, int channel, float* samples, int numSamples) noexcept;

    /** Linear target gain of band k from its gain parameter (0 at -100 dB or below). */
    float getBandTargetGain (int band) const noexcept;

    /** The summed band response at 64 mel-spaced points from 20 Hz to 20 kHz. */
    float getResponsePoint (int point) const noexcept { return responseCurve[(size_t) point].load (std::memory_order_relaxed); }

    /** The frequency of a response point. */
    static double responsePointFrequency (int point) noexcept;

    FFTProcessor analyser;

private:
    using Filter = juce::dsp::IIR::Filter<float>;

    struct Band
    {
        std::array<Filter, 2> first, second;   // per channel
        bool hasFirst = false, hasSecond = false;
    };

    void computeResponseCurve() noexcept;
    static void runFilter (Filter& filter, float* samples, int numSamples) noexcept;

    std::array<Band, numBands> bands;
    std::array<juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>, numBands> gains;
    std::array<std::atomic<float>, numCurvePoints> responseCurve {};
    juce::AudioBuffer<float> inputCopy, bandSum;
    bool prepared = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MultiBandEQProcessor)
};
