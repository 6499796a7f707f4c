#pragma once

#include "params/ParameterValueObject.h"
#include "synth/dsp/WaveGenerator.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>
#include <atomic>
#include <memory>

class MidiParam;
class MySharedData;

/** An LFO that belongs to one parameter and moves it.

    A naive sine WaveGenerator swings the parameter around a normalised base value, with a depth in
    percent, at a rate given in measures per cycle of the shared tempo, with a phase offset (degrees)
    and a phase warp ("skew", percent). Depth, rate, skew and phase are value objects of the
    automator's own, so the automation editor can bind controls to them.

    Threading: process() runs once per block on the owning processor's audio thread while the
    automation runs. The message thread (editor, state loading) changes the value objects and calls
    setRunning, loadState and updateRate. Those never touch the oscillator's running state: the rate
    becomes an atomic increment, the phase a glide target and the skew a warp amount, all picked up by
    the audio thread at its next block.
*/
class ParameterAutomator : public ParameterValueObject::Listener,
                           public juce::ChangeBroadcaster
{
public:
    explicit ParameterAutomator (MidiParam* target);
    ~ParameterAutomator() override;

    /** One block of automation (audio thread). The play head only tells whether the tempo moved. */
    void process (int numSamples, juce::AudioPlayHead* playHead);

    /** Starts or stops the automation; a start recomputes the rate. Sends a change message. */
    void setRunning (bool shouldRun);
    bool isRunning() const noexcept                  { return running.load(); }

    /** The centre of the swing, normalised 0..1. */
    void setBaseValue (float newBase) noexcept;
    float getBaseValue() const noexcept              { return baseValue.load(); }

    /** Recomputes the oscillator's increment from the rate, the shared tempo and the shared sample
        rate (nothing while the shared sample rate is 0). Any thread. */
    void updateRate();

    /** The increment (radians per sample) that the next block will use. */
    float getIncrement() const noexcept              { return pendingIncrement.load(); }

    void parameterValueObjectChanged (ParameterValueObject& changed) override;

    /** Properties of the "Automator" state child. */
    void saveState (juce::ValueTree& tree);
    void loadState (const juce::ValueTree& tree);

    ParameterValueObject& getDepth() noexcept        { return *depth; }
    ParameterValueObject& getRate() noexcept         { return *rate; }
    ParameterValueObject& getSkew() noexcept         { return *skew; }
    ParameterValueObject& getPhase() noexcept        { return *phase; }

    WaveGenerator& getOscillator() noexcept          { return oscillator; }
    MidiParam* getTarget() const noexcept            { return target; }
    double getLastBpm() const noexcept               { return lastBpm.load(); }

    /** The last value (0..1, a position in the target's current range) written into the target. */
    float getLastOutput() const noexcept             { return lastOutput.load(); }

    /** Fastest cycle length in measures: shorter rates count as this. */
    static constexpr float shortestRate = 1.0f / 256.0f;

private:
    /** The rate of the target's processor (see MidiParam::getProcessSampleRate). */
    double sampleRateOfTarget() const;

    std::shared_ptr<MySharedData> sharedData;
    WaveGenerator oscillator;
    MidiParam* target = nullptr;
    std::atomic<float> baseValue { 0.5f };
    std::atomic<bool> running { false };
    std::atomic<double> lastBpm { 120.0 };
    std::atomic<float> pendingIncrement { 0.0f };
    std::atomic<float> lastOutput { 0.0f };

    ParameterValueObject::Ptr depth, rate, skew, phase;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ParameterAutomator)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterAutomator)
};
