#pragma once

#include "core/processor/InternalPlugin.h"
#include "effects/AutoFilterProcessor.h"
#include "effects/EnvFollowerProcessor.h"
#include "params/ParameterNotifier.h"

#include <atomic>

/** The Skewbox ("Skewbox", type id 20): an envelope-modulated filter. An embedded envelope
    follower turns the loudness of each block into a level e (0..1); e modulates the mix, the
    cutoff, the resonance and the LFO rate and depth of an embedded filter stage, each by its own
    signed amount ("Mix Mod", "Freq Mod", "Res Mod", "LFO F Mod", "LFO Amp Mod"); the block is
    replaced by the filter's output. "Mode" chooses "Track Mode" (the follower's attack leads
    straight to its sustain) or "Trigger Mode" (attack, decay, sustain and release).

    Per block, on the audio thread: the block's per-block MIDI and automation work runs once (in
    the base, before the block), then the follower, the modulation of the four parameters (their
    ramps move on with the next block's work) and the cutoff offset, then the filter. "Mode" is
    taken at the start of each block; the display name "Track Mode" / "Trigger Mode" and the
    enabled flags of "Decay" and "Sustain" follow on the message thread. The follower's and the
    filter's own settings travel in the Skewbox's state as children. */
class SkewboxProcessor : public InternalPlugin
{
public:
    enum ParamIndex
    {
        mixIndex = 0,
        modeIndex,
        thresholdIndex,
        attackIndex,
        decayIndex,
        sustainIndex,
        releaseIndex,
        attackSlopeIndex,
        releaseSlopeIndex,
        mixModIndex,
        freqModIndex,
        resModIndex,
        lfoFreqModIndex,
        lfoAmpModIndex,
        baseIndex,
        resIndex,
        lfoFreqIndex,
        lfoAmpIndex,
        skewIndex,
        phaseIndex,
        numParameters
    };

    static constexpr juce::uint32 modeColour = 0xff008000;

    SkewboxProcessor();
    ~SkewboxProcessor() override;

    const juce::String getName() const override { return "Skewbox"; }
    void releaseResources() override {}
    void setPlayHead (juce::AudioPlayHead* newPlayHead) override;
    void prepare (double sampleRate, int blockSize) override;
    void updateParameters() override;
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void saveExtraState (juce::ValueTree state) override;
    void loadExtraState (juce::ValueTree state) override;
    void parameterValueChanged (int parameterIndex, float newValue) override;

    /** The follower's level that the last block used (0..1). */
    float getEnvelopeValue() const noexcept { return envelopeValue.load (std::memory_order_relaxed); }

    /** The cutoff offset (normalised cutoff units) the last block gave the filter. */
    float getCutoffOffset() const noexcept { return cutoffOffset.load (std::memory_order_relaxed); }

    EnvFollowerProcessor follower;
    AutoFilterProcessor autoFilter;

private:
    /** Brings the display of "Mode" (its name, the enabled flags of "Decay" and "Sustain") up to
        date on the message thread. */
    class ModeDisplay : public ParameterNotifier::Client
    {
    public:
        explicit ModeDisplay (SkewboxProcessor& p) : owner (p) { notifier->add (*this); }
        ~ModeDisplay() override { notifier->remove (*this); }

    protected:
        void deliverPendingNotifications (juce::uint32) override { owner.showMode(); }

    private:
        SkewboxProcessor& owner;
        juce::SharedResourcePointer<ParameterNotifier> notifier;
    };

    void showMode();
    void configureShapes();
    static bool isTriggerMode (float modeValue) noexcept;

    juce::AudioBuffer<float> workBuffer;
    int appliedMode = 0;   // audio thread: the mode the follower's envelope has (1: trigger)
    std::atomic<float> envelopeValue { 0.0f }, cutoffOffset { 0.0f };
    ModeDisplay modeDisplay { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SkewboxProcessor)
};
