#pragma once

#include "core/processor/InternalPlugin.h"
#include "effects/CompressorProcessor.h"
#include "effects/GraphicEQProcessor.h"

#include <array>

/** The Embertine saturation ("Embertine", type id 38): the block runs through an embedded graphic
    equaliser, then, when "Limit" is on, through a tanh curve scaled so that 1 stays 1 and the
    shared soft clip, and, when "Filter" is on, through a 12 dB/octave Butterworth low-pass at
    8 kHz. The tanh curve adds odd harmonics only, growing with the level the equaliser hands on.
    A new Embertine starts off (dry through the output stage), with the limiter off, the low-pass
    on and the equaliser flat; dry and wet are mixed by the base's "Mix" afterwards.

    It also holds a compressor that its editor draws as a transfer curve and that travels in its
    state, but that takes no part in the sound.

    Both switches reach the DSP at the start of each block; buffers and filters are set up in
    prepare at the processor's own rate and block size; nothing allocates, locks or waits on the
    audio thread. */
class EmbertineProcessor : public InternalPlugin
{
public:
    enum ParamIndex
    {
        enabledIndex = 0,
        mixIndex,
        useLimiterIndex,
        qIndex,
        filterMixIndex,
        firstBandIndex,
        numParameters = firstBandIndex + GraphicEQProcessor::bandCount
    };

    static constexpr double toneFilterFrequency = 8000.0;
    static constexpr juce::uint32 limiterColour = 0xff008080;   // teal
    static constexpr juce::uint32 filterColour = 0xff800080;    // purple

    EmbertineProcessor();
    ~EmbertineProcessor() override;

    const juce::String getName() const override { return "Embertine"; }
    void setPlayHead (juce::AudioPlayHead* newPlayHead) override;
    void prepare (double sampleRate, int blockSize) override;
    void updateParameters() override;
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void saveExtraState (juce::ValueTree state) override;
    void loadExtraState (juce::ValueTree state) override;

    /** The limiter's curve at one sample, before the soft clip: tanh (x) / tanh (1). */
    static float limiterCurve (float x) noexcept;

    GraphicEQProcessor graphicEq;
    CompressorProcessor compressor;   // shown and stored, never run

private:
    void resetToneFilter() noexcept;

    juce::AudioBuffer<float> workBuffer;
    std::array<juce::IIRFilter, 2> toneFilter;

    // Taken from the parameters at the start of each block
    bool limiterOn = false, filterOn = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EmbertineProcessor)
};
