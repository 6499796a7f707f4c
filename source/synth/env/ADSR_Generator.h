#pragma once

#include "synth/env/WaveformCacher.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>
#include <array>
#include <atomic>
#include <limits>
#include <memory>
#include <optional>

class MidiParam;
class MySharedData;

/** Attack-decay-sustain-release envelope with curved segments.

    Its seven settings are parameters of its own ("Attack", "Decay", "Sustain", "Release",
    "Attack Slope", "Decay Slope", "Release Slope"), so owners can alias them and editors can bind
    controls to them. Times run from 0.1 to 10000 ms, in "ms" or in measures ("meas") of the shared
    transport; the sustain level is in "dB" or "%". Each segment is a quadratic Bezier curve whose
    bend is its slope parameter. A restarted note continues the attack from the current level, a
    released note falls from it.

    Two ways to run it: applyToBuffer shapes audio sample by sample (segments end on level
    thresholds); advance moves it by whole blocks where it only drives a value (segments end on
    their times).

    Threading: note start and end, applyToBuffer and advance run on the owner's audio thread.
    Parameter change messages arrive on the message thread and rewrite times, sustain level and
    curve shapes; those are atomics and generation-tagged curve tables, so the audio thread never
    waits. The envelope can be built on any thread; it never takes the message-manager lock.
*/
class ADSR_Generator : public juce::ChangeListener,
                       public juce::ChangeBroadcaster
{
public:
    enum State
    {
        idle = 0,
        attack = 1,
        decay = 2,
        sustain = 3,
        release = 4
    };

    enum ParameterIndex
    {
        attackParam = 0,
        decayParam,
        sustainParam,
        releaseParam,
        attackSlopeParam,
        decaySlopeParam,
        releaseSlopeParam,
        numParameters
    };

    static constexpr double minimumTimeMs = 0.1;
    static constexpr double maximumTimeMs = 10000.0;

    ADSR_Generator();
    ~ADSR_Generator() override;

    /** Takes the sample rate and the times and sustain level from the parameters (not below 1 Hz). */
    void prepare (int sampleRate);

    /** Takes the times, sustain level and slopes from the parameters' current values; only what
        changed is recomputed, so a block whose settings hold still reads a few atomics. Audio
        thread, at the start of each block: host automation and state loads reach the envelope
        without the message thread. */
    void updateParameters() noexcept;

    void setAttackTime (float ms);
    void setDecayTime (float ms);
    void setReleaseTime (float ms);
    void setSustainLevel (float level);

    /** "dB" (-120..0, skew 5) or "%" (0..100) for the "Sustain" parameter. */
    void setSustainInDb (bool inDb);

    /** When off, the attack goes straight to the sustain level. */
    void setDecayEnabled (bool enabled);
    bool isDecayEnabled() const noexcept          { return decayStage.load(); }

    void setEnabled (bool shouldBeEnabled) noexcept { enabled.store (shouldBeEnabled); }
    bool isEnabled() const noexcept                { return enabled.load(); }

    /** Starts the attack from the current level (from 0 when resetLevel). */
    void noteOn (bool resetLevel);

    /** With tail: the release from the current level. Without: silence at once. */
    void noteOff (bool allowTailOff);

    void reset();
    bool isActive();
    float getLevel() const noexcept               { return (float) level.load(); }
    /** The stage and the time spent in it (ms) as of the end of the last call on the audio
        thread; safe to read from any thread. */
    int getState() const noexcept                 { return shownState.load (std::memory_order_relaxed); }
    double getSegmentTime() const noexcept        { return shownSegmentTime.load (std::memory_order_relaxed); }

    /** Moves the envelope by a whole block and returns the new level. */
    float advance (int numSamples);

    /** Multiplies channels 0 and 1 by the envelope times a gain, sample by sample (a held
        sustain is one constant gain). */
    void applyToBuffer (juce::AudioBuffer<float>& buffer, float gain = 1.0f);

    /** 0.5 x RMS of channel 1 + 0.5 x RMS of channel 0 of the last buffer shaped (while measured). */
    float getOutputLevel() const noexcept         { return outputLevel.load(); }

    /** Whether applyToBuffer measures its output level (on by default). An owner that never
        reads it turns it off and saves two passes over every block. */
    void setOutputLevelMeasured (bool shouldMeasure) noexcept { outputLevelMeasured.store (shouldMeasure); }

    /** The state of "Attack", "Decay", "Sustain" and "Release", one child each. */
    void saveParams (juce::ValueTree tree);
    void loadParams (juce::ValueTree tree);

    double getAttackTime() const noexcept         { return attackTime.load(); }
    double getDecayTime() const noexcept          { return decayTime.load(); }
    double getReleaseTime() const noexcept        { return releaseTime.load(); }
    double getSustainLevel() const noexcept       { return sustainLevel.load(); }
    double getSampleRate() const noexcept         { return sampleRate; }

    MidiParam& getParameter (int index) const     { return *parameters[(size_t) index]; }
    MidiParam& getAttack() const                  { return getParameter (attackParam); }
    MidiParam& getDecay() const                   { return getParameter (decayParam); }
    MidiParam& getSustain() const                 { return getParameter (sustainParam); }
    MidiParam& getRelease() const                 { return getParameter (releaseParam); }

    /** The level of a state at a time (ms) into its segment. */
    double levelAt (int state, double ms);

    static double measuresToMs (double measures, double bpm, int numerator);

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

private:
    /** What a setting was last derived from on the audio thread: the parameter's value object,
        its range set and value, and a context (the length of a measure for a time in measures,
        the sustain units), with the result stored then. Another thread's store of a different
        result counts as a change too. */
    struct AppliedSetting
    {
        const void* source = nullptr;
        const void* ranges = nullptr;
        float value = 0.0f;
        double context = 0.0;
        double result = std::numeric_limits<double>::quiet_NaN();
        bool inMeasures = false;   // a time: whether the range set seen is in measures
    };

    /** Whether the parameter's inputs and the stored result are as last applied; when not, the
        new inputs are remembered and the caller derives the setting again (audio thread). */
    bool isApplied (int index, double context, double stored) noexcept;
    void applyTime (int index) noexcept;
    void applySustain() noexcept;
    void applySlope (int index, BezierCacher& curve) noexcept;

    void registerAsListener();
    void updateTimes();
    void updateTime (int index);
    void updateSustain();
    void refreshSustainUnits();
    std::optional<double> timeFromParameter (int index) const;
    void storeTime (int index, double ms);
    double findStartTime (int forState);
    void notifyChange();
    /** Copies the stage and its time where other threads read them. */
    void publishState() noexcept;

    std::shared_ptr<MySharedData> sharedData;
    std::array<std::unique_ptr<MidiParam>, numParameters> parameters;
    std::unique_ptr<BezierCacher> attackCurve, decayCurve, releaseCurve;

    std::atomic<double> attackTime { 1000.0 }, decayTime { 1000.0 }, releaseTime { 1000.0 };
    int state = idle;
    std::atomic<bool> enabled { true };
    std::atomic<double> level { 0.0 };
    std::atomic<double> sustainLevel { 1.0 };
    double segmentTime = 0.0;
    std::atomic<int> shownState { idle };
    std::atomic<double> shownSegmentTime { 0.0 };
    double segmentStartLevel = 0.0;
    std::atomic<double> sampleRate { 44100.0 };   // written by prepare, read by the message thread too
    bool active = false;
    std::atomic<bool> decayStage { true };
    std::atomic<float> outputLevel { 0.0f };
    std::atomic<bool> outputLevelMeasured { true };

    enum class SustainUnits { decibels, percent, other };
    std::atomic<SustainUnits> sustainUnits { SustainUnits::decibels };

    std::array<AppliedSetting, numParameters> appliedSettings;   // audio thread only

    JUCE_DECLARE_WEAK_REFERENCEABLE (ADSR_Generator)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ADSR_Generator)
};
