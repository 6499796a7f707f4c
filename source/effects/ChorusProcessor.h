#pragma once

#include "core/processor/InternalPlugin.h"
#include "effects/LfoDelayRead.h"
#include "effects/dsp/VarispeedResampler.h"
#include "synth/lfo/WaveGenProcessor.h"

#include <atomic>
#include <memory>

/** The chorus ("Chorus", type id 15): the input read back from a delay ring at a base delay of
    "Delay" milliseconds that an embedded LFO swings by up to "Depth" (a share of the shortest
    base delay), one LFO curve per channel (the right one inverted while "Stereo" is on). The
    output is 0.7 x input + 0.7 x delayed; LFO steps are smoothed as in the flanger.

    While "Enabled" is off the block passes unchanged, but the input still goes into the delay
    ring, so switching on again reads no stale sound. The ring (one second) and the block buffers
    are sized by prepare at the processor's own rate; parameters reach the DSP at the start of
    each block; nothing allocates on the audio thread. */
class ChorusProcessor : public InternalPlugin
{
public:
    enum ParamIndex
    {
        mixIndex = 0,
        freqIndex,
        delayIndex,
        depthIndex,
        stereoIndex,
        numParameters
    };

    static constexpr float outputGain = 0.7f;

    ChorusProcessor();
    ~ChorusProcessor() override;

    const juce::String getName() const override { return "Chorus"; }
    void releaseResources() override {}
    void setPlayHead (juce::AudioPlayHead* newPlayHead) override;
    void prepare (double sampleRate, int blockSize) override;
    void updateParameters() override;
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void saveExtraState (juce::ValueTree state) override;
    void loadExtraState (juce::ValueTree state) override;
    void parameterValueChanged (int parameterIndex, float newValue) override;

    /** Whether the LFO's steps are smoothed (on unless switched off). */
    std::atomic<bool> correctionEnabled { true };

    /** The factor of the correction scale (see LfoDelayRead::correctionScale): 256 x 4, so a
        step of the LFO takes about 1 % of its cycle, 5 ms at the default two cycles per second. */
    static constexpr double correctionFactor = 256.0 * 4.0;

    std::unique_ptr<WaveGenProcessor> lfo;

    /** Where the delay ring stood at the end of the last block, for the editor's markers: the
        write position and the ring's length, the base delay in samples and the first channel's
        LFO swing (samples) at the block's last sample. Written once per block by the audio
        thread; a reader may see values a block apart. */
    struct Positions
    {
        int writeIndex = 0, ringLength = 0;
        float delay = 0.0f;
        double modulation = 0.0;
    };
    Positions getPositions() const noexcept;

private:
    std::atomic<int> shownWriteIndex { 0 }, shownRingLength { 0 };
    std::atomic<float> shownDelay { 0.0f };
    std::atomic<double> shownModulation { 0.0 };

    VarispeedResampler resampler;
    LfoDelayRead delayRead;
    juce::AudioBuffer<float> delayRing, delayedBlock;
    int writeIndex = 0;
    double previousBaseDelay = 0.0;

    // Taken from the parameters at the start of each block
    bool enabled = true;
    double baseDelay = 0.0, depthSamples = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChorusProcessor)
};
