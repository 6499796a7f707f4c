#pragma once

#include "core/processor/InternalPlugin.h"
#include "synth/dsp/WaveGenerator.h"

/** The low-frequency oscillator as a processor ("LFO", type id 9): one WaveGenerator whose rate,
    depth, warp, phase and tone are host parameters. Owners embed it and either render it per
    block into its work buffer or step its generator themselves and read single values. Its rate
    is given in Hz, in measures of the shared transport (re-aligned to the bar when the transport
    starts) or, as an audio-rate carrier, as a note. */
class WaveGenProcessor : public InternalPlugin
{
public:
    enum ParamIndex
    {
        freqParam = 0,
        ampParam,
        warpParam,
        phaseParam,
        toneParam,
        toneDepthParam,
        pitchOffsetParam
    };

    WaveGenProcessor();
    ~WaveGenProcessor() override;

    const juce::String getName() const override { return "LFO"; }
    void prepare (double sampleRate, int blockSize) override;
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void saveExtraState (juce::ValueTree state) override;
    void loadExtraState (juce::ValueTree state) override;
    void parameterValueChanged (int parameterIndex, float newValue) override;

    /** Hands the current parameter values to the generator (audio thread, at the start of each
        block; owners that step the generator themselves call it before they do). */
    void updateParameters() override;

    /** Recomputes the generator's increments from "Freq" and its units. Does nothing while the
        processor is unprepared or has no play head. */
    void updateFrequency();

    /** Renders the next n samples into the work buffer, scaled by "Amp" (ramped over the block). */
    void renderBlock (int numSamples);

    /** Moves the phase forward to where it would be had the LFO started at its phase offset at
        the start of the current bar ("Freq" in measures only). */
    void syncToSongPosition (const juce::AudioPlayHead::PositionInfo& position);

    /** Audio-rate use: "Freq" becomes a chromatic note, "Amp" a level in dB (-80..0). */
    void configureAsCarrier();

    /** The frequency "Freq" asks for, in Hz, at the shared transport's tempo. */
    double getFrequencyHz() const;

    WaveGenerator generator;
    juce::AudioBuffer<float> workBuffer { 2, 1024 };
    double lastTempo = 0.0;
    bool playing = false;
    float lastAmplitude = 0.0f;

private:
    void applyParametersToGenerator();

    /** The last values handed to the generator (NaN: never). */
    float applied[7] = { NAN, NAN, NAN, NAN, NAN, NAN, NAN };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveGenProcessor)
};
