#pragma once

#include "core/dsp/SampleFifo.h"
#include "core/processor/InternalPlugin.h"
#include "synth/env/ADSR_Generator.h"

#include <array>
#include <atomic>

/** The envelope follower ("Envelope Follower", type id 1): turns the loudness of its input into a
    control level 0..1. Once per block the block's level (the mean of the two channels' RMS, in
    dB) is compared with "Threshold": above it an idle or releasing envelope starts its attack
    from 0, below it a running envelope is released; the envelope then moves on by the block and
    its level is offered in envelopeLevel. The audio passes unchanged, whatever "Enabled" says.

    It is an effect of its own (not offered in the effect list) and the level source of the
    Skewbox, which reads envelopeLevel right after running it. The envelope's times and levels
    are taken from its parameters at the start of each block (updateParameters); the processor
    stores its factory id, so a slot that holds one recognises it. */
class EnvFollowerProcessor : public InternalPlugin
{
public:
    enum ParamIndex
    {
        modeIndex = 0,
        thresholdIndex,
        attackIndex,
        decayIndex,
        sustainIndex,
        releaseIndex,
        attackSlopeIndex,
        releaseSlopeIndex,
        numParameters
    };

    EnvFollowerProcessor();
    ~EnvFollowerProcessor() override;

    const juce::String getName() const override { return "Envelope Follower"; }
    void releaseResources() override {}
    void prepare (double sampleRate, int blockSize) override;
    void updateParameters() override;
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void loadExtraState (juce::ValueTree) override {}
    void saveExtraState (juce::ValueTree) override {}
    void parameterValueChanged (int parameterIndex, float newValue) override;

    /** The block's level in dB as the gate sees it: 20 log10 of the mean of the left and right
        RMS, -100 for silence. A mono block counts its one channel twice. */
    static float blockLevelDb (float leftRms, float rightRms) noexcept;

    /** The envelope level after the last block, twice (both equal); read by owners on the audio
        thread right after the block, and by editors. */
    std::array<std::atomic<float>, 2> envelopeLevel {};

    /** For the editor's envelope graph, one value per block: the block's level in dB (-100..0)
        and the envelope (0..1). The graph alone drains them. */
    enum GraphFifo { levelFifo = 0, envelopeFifo = 1 };
    std::array<SampleFifo, 2> graphFifo;

    ADSR_Generator followerEnvelope;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EnvFollowerProcessor)
};
