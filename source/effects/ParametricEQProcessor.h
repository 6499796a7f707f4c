#pragma once

#include "core/processor/InternalPlugin.h"
#include "effects/DynFilterProcessor.h"
#include "effects/FFTProcessor.h"

#include <array>
#include <memory>

/**
    The four-band parametric equaliser ("Parametric EQ", made by the factory for type id 6): a
    low shelf, two band shelves and a high shelf (second-order Butterworth designs, gliding to
    new settings over 50 samples), each run by an embedded dynamic filter, in series, then one
    analyser after all of them.

    The host parameters "p0" .. "p11" are the bands' own "Mix", "Freq" and "Gain" (p(3b),
    p(3b + 1), p(3b + 2) for band b) under new identifiers, so moving one moves the band. A band's
    "Mix" blends its output with its input (1 = the band's full effect; a change glides over
    10 ms). Each band's "Res" (the
    band shelves' bandwidth) and "Enabled" are reached through the band; the processor saves all
    of every band's settings with its own state.

    Threads: the bands take their parameters at the start of every block on the audio thread, so a
    change is heard in the next block with no message loop. The response query runs on the
    message thread on display designs of its own.
*/
class ParametricEQProcessor : public InternalPlugin
{
public:
    static constexpr int numBands = 4;
    static constexpr int paramsPerBand = 3;
    static constexpr int transitionSamples = 50;
    static constexpr double mixRampSeconds = 0.01;

    ParametricEQProcessor();
    ~ParametricEQProcessor() override;

    const juce::String getName() const override { return "Parametric EQ"; }
    void releaseResources() override {}
    void setPlayHead (juce::AudioPlayHead* newPlayHead) override;
    void prepare (double sampleRate, int blockSize) override;
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void loadExtraParameterValues (const juce::ValueTree& state) override;
    void saveExtraState (juce::ValueTree state) override;

    DynFilterProcessor& getBand (int band) const noexcept { return *bands[(size_t) band]; }
    FFTProcessor& getAnalyser() const noexcept { return *analyser; }

    /** The magnitude of the whole equaliser at a frequency x given as a fraction of the Nyquist
        frequency (0..1): the product over the enabled bands of their response, mix included;
        1 with no band enabled, 0 when not a number. Message thread. */
    double getMagnitudeResponse (double x);

private:

    void runBand (int band, juce::AudioBuffer<float>& view);

    std::unique_ptr<FFTProcessor> analyser;
    std::array<std::unique_ptr<DynFilterProcessor>, numBands> bands;
    std::array<std::unique_ptr<Dsp::Filter>, numBands> displays;   // message thread
    std::array<juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>, numBands> mixes;
    juce::AudioBuffer<float> bandInput, mixCurve;   // a band's input and its mix, sample by sample
    juce::MidiBuffer bandMidi;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParametricEQProcessor)
};
