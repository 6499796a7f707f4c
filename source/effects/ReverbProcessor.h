#pragma once

#include "core/processor/InternalPlugin.h"
#include "effects/AutoFilterProcessor.h"
#include "effects/dsp/CombAllpassReverb.h"

#include <memory>

/** The reverb ("Reverb", type id 10): a copy of the input runs through an embedded filter stage
    and the framework's stereo reverb (computed by CombAllpassReverb, the same sound
    at a fraction of the cost); the reverberated sound is delayed by "PreDelay" and mixed
    under the input at fixed levels (0.66 x input + 0.33 x reverberation). "Size", "Damping",
    "Width" and "Freeze" set the reverb; the embedded filter is bypassed while its own "Enabled"
    is off.

    The reverb is tuned to the processor's own rate, so its decay does not depend on the rate it
    runs at, and it always runs fully wet (the input reaches the output through the fixed mix
    only). The pre-delay ring holds half a second (and always more than the longest pre-delay plus
    a block) and is sized and cleared by prepare. Parameters reach the DSP at the start of each
    block; nothing allocates on the audio thread. A block that comes out as not-a-number is
    silenced and the reverb, the filter and the pre-delay restart from silence.

    The embedded filter's settings travel in the reverb's state (child "AutoFilter"), since the
    reverb's editor edits them. */
class ReverbProcessor : public InternalPlugin
{
public:
    enum ParamIndex
    {
        mixIndex = 0,
        preDelayIndex,
        sizeIndex,
        dampingIndex,
        widthIndex,
        freezeIndex,
        numParameters
    };

    static constexpr float dryGain = 0.66f, wetGain = 0.33f;
    static constexpr double maxPreDelayMs = 200.0;

    ReverbProcessor();
    ~ReverbProcessor() override;

    const juce::String getName() const override { return "Reverb"; }
    void releaseResources() override {}
    void setPlayHead (juce::AudioPlayHead* newPlayHead) override;
    void prepare (double sampleRate, int blockSize) override;
    void updateParameters() override;
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void saveExtraState (juce::ValueTree state) override;
    void loadExtraState (juce::ValueTree state) override;
    void parameterValueChanged (int parameterIndex, float newValue) override;

    /** The settings the reverb runs with now (audio thread; tests). */
    const juce::Reverb::Parameters& getReverbSettings() const noexcept { return applied; }

    /** The pre-delay in samples at the processor's own rate, from "PreDelay". */
    int getPreDelaySamples() const noexcept { return preDelaySamples; }
    int getPreDelayRingLength() const noexcept { return preDelayRing.getNumSamples(); }

    AutoFilterProcessor filter;

private:
    void restartFromSilence();

    std::unique_ptr<CombAllpassReverb> reverb;
    juce::Reverb::Parameters applied;
    juce::AudioBuffer<float> workBuffer, preDelayRing;
    int writeIndex = 0;
    int preDelaySamples = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReverbProcessor)
};
