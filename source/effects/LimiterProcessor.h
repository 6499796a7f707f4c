#pragma once

#include "core/processor/InternalPlugin.h"
#include "effects/CompressorProcessor.h"

/**
    The limiter ("Limiter", type id 16): three embedded compressors run in place one after the
    other, compressor, then gate, then expander, with their main controls re-exposed under the
    limiter's names. It has no DSP of its own.

    The compressor works in mode 0 (downward compression above the threshold), tuned as a fast
    soft-clipping limiter; the gate in mode 2 (downward expansion below the threshold); the
    expander in mode 1 (lifting what lies below the threshold towards it). The modes are set by
    the constructor and not saved: the compressors' values live in the shared parameters.

    Threads: the embedded compressors take their parameters at the start of every block of their
    own processBlock, so a host change is heard in the next block with no message loop running;
    nothing allocates on the audio thread.
*/
class LimiterProcessor : public InternalPlugin
{
public:
    enum ParamIndex
    {
        preGainIndex = 0,
        compThresholdIndex,
        compRatioIndex,
        compAttackIndex,
        compReleaseIndex,
        expThresholdIndex,
        expRatioIndex,
        expAttackIndex,
        expReleaseIndex,
        gateThresholdIndex,
        gateRatioIndex,
        gateAttackIndex,
        gateReleaseIndex,
        postGainIndex,
        numParameters
    };

    LimiterProcessor();
    ~LimiterProcessor() override;

    const juce::String getName() const override { return "Limiter"; }
    void releaseResources() override {}
    void setPlayHead (juce::AudioPlayHead* newPlayHead) override;
    void prepare (double sampleRate, int blockSize) override;
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void loadExtraState (juce::ValueTree) override {}
    void saveExtraState (juce::ValueTree) override {}

    CompressorProcessor compressor, expander, gate;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LimiterProcessor)
};
