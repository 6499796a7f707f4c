#pragma once

#include "core/processor/InternalPlugin.h"
#include "effects/PhaseVocoder.h"

/** The pitch-shift vocoder ("Vocoder", type id 28): channel 0 of the input through a phase
    vocoder that moves every partial by "Pitch Shift" semitones (-24..24); the mono result goes to
    both output channels.

    The frame size is the next power of two at or above the block size (at least minFrameSize, at
    most maxFrameSize), the hop a quarter of it. Samples stream through the vocoder, so blocks of
    any size, also ones that change from block to block, play without gaps; the output lags by
    the vocoder's latency, which is reported to the host. "Pitch Shift" is taken at the start of
    every block; nothing allocates on the audio thread. */
class Vocoder : public InternalPlugin
{
public:
    enum ParamIndex
    {
        mixIndex = 0,
        pitchShiftIndex,
        numParameters
    };

    static constexpr int minFrameSize = 256;
    static constexpr int maxFrameSize = 16384;

    Vocoder();
    ~Vocoder() override;

    const juce::String getName() const override { return "Vocoder"; }
    void releaseResources() override {}
    void prepare (double sampleRate, int blockSize) override;
    void updateParameters() override;
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void loadExtraState (juce::ValueTree) override {}
    void saveExtraState (juce::ValueTree) override {}

    /** The frame size for a block size. */
    static int frameSizeFor (int blockSize) noexcept;

    const PhaseVocoder& getPhaseVocoder() const noexcept { return vocoder; }

private:
    PhaseVocoder vocoder;
    float ratio = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Vocoder)
};
