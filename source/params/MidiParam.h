#pragma once

#include "core/UpperLayerHook.h"
#include "params/MidiLearner.h"
#include "params/ParameterValueObject.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

class ParameterAutomator;
class MySharedData;

/** The value object a parameter reads, swappable while the audio thread reads it: readers load
    one atomic pointer, and the object replaced last stays alive with the parameter until the next
    swap, so a block that loaded it just before a swap finishes on a live object. */
class SwappableValueObject
{
public:
    ParameterValueObject* get() const noexcept         { return current.load (std::memory_order_acquire); }
    ParameterValueObject* operator->() const noexcept  { return get(); }
    bool operator== (std::nullptr_t) const noexcept    { return get() == nullptr; }
    bool operator!= (std::nullptr_t) const noexcept    { return get() != nullptr; }

    SwappableValueObject& operator= (ParameterValueObject* newObject)
    {
        ParameterValueObject::Ptr incoming (newObject);
        current.store (newObject, std::memory_order_release);
        previous = std::exchange (owner, std::move (incoming));
        return *this;
    }

    SwappableValueObject& operator= (const SwappableValueObject& other) { return *this = other.get(); }

private:
    ParameterValueObject::Ptr owner, previous;
    std::atomic<ParameterValueObject*> current { nullptr };
};

/**
    The parameter of every processor: a host parameter whose value lives in a shared
    ParameterValueObject (aliases share it and act as one parameter under several names), a MIDI-learn
    target, a listener of its value object and a timer (for hosts whose change gestures are ended
    from the message thread).

    Value path: hosts, controls, MIDI and processors all go through setNormalisedValue, which
    clamps, quantises and writes the plain value into the value object (or into the modulation or
    automation base while those run). Host notifications and host change gestures raised on any
    thread other than the message thread are recorded as flags and delivered on the message thread
    by the shared ParameterNotifier, so the audio thread never allocates or locks for them.

    Reports to the host carry the value when they go out and never write it. A host's own write is
    not reported back (an alias sharing the value reports it) and makes a report still pending
    needless. A host may run a thread of its own beside this program's message thread and queue
    what it was told: a state load holds reports off while it sets values, and a report made before
    a load that the host hands back shortly after it is taken as the stale echo it is, not an edit.

    Modulation: a source value 0..1 times the depth rides on a normalised base, with a 50 ms linear
    ramp advanced once per audio block.
*/
class MidiParam : public MidiLearner,
                  public juce::RangedAudioParameter,
                  public ParameterValueObject::Listener,
                  private juce::Timer
{
public:
    enum MidiMode
    {
        absolute = 0,
        toggle = 1,
        held = 2
    };

    /** A parameter of its own: ID and name are the name, the range goes into a new value object. */
    MidiParam (const juce::String& name, const juce::NormalisableRange<float>& range);

    /** An alias of the source under the source's identifier and name. */
    explicit MidiParam (MidiParam& source);

    /** An alias of the source under a new host ID (the source's identifier when the name is empty). */
    MidiParam (const juce::String& newName, MidiParam& source);

    ~MidiParam() override;

    //==============================================================================
    // Host side
    float getValue() const override;
    void setValue (float newValue) override;
    /** The host's default: the same normalised position as getDefaultPosition. */
    float getDefaultValue() const override;
    juce::String getName (int maximumStringLength) const override;
    juce::String getLabel() const override;
    bool isDiscrete() const override          { return false; }
    bool isBoolean() const override;
    juce::String getText (float normalisedValue, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;
    bool isOrientationInverted() const override { return isInverted(); }
    bool isAutomatable() const override       { return true; }
    bool isMetaParameter() const override     { return isMeta; }
    juce::String getCurrentValueAsText() const override;
    const juce::NormalisableRange<float>& getNormalisableRange() const override;

    //==============================================================================
    // Value path
    void setNormalisedValue (float normalised, bool notifyHost, double samplePosition);
    void setPlainValue (float plain);
    float getPlainValue() const noexcept;
    float getNormalisedValue() const noexcept;
    float getDisplayValue() const;

    /** Tells the host the current value (soon, from the message thread). */
    void notifyHost() noexcept;

    /** Tells the host's listeners the current value now, without writing it (message thread). */
    void reportValueToHost();

    /** How long after a state load a host write of a value reported before the load counts as the
        host handing back that out-of-date report. */
    static constexpr juce::uint32 staleEchoWindowMs = 1000;

    void parameterValueObjectChanged (ParameterValueObject& changed) override;
    void parameterValueObjectGestureChanged (ParameterValueObject& changed) override;
    void parameterValueObjectEnabledChanged (ParameterValueObject& changed) override;

    ParameterValueObject* getValueObject() const noexcept { return valueObject.get(); }

    //==============================================================================
    // Ranges and units, on the active range block
    void setRange (float min, float max);
    void setSkew (float skew);
    void setSkewForCentre (float centre);
    void setUnits (const juce::String& units);
    void setDefaultValue (float v, bool isNormalised);
    void setRangeForMode (int mode, const juce::NormalisableRange<float>& range, bool keySelectable = false);
    void setBeatQuantisation (int index);
    void setPitchQuantisation (int mask);
    void setBaseKey (int key);
    float quantise (float v) const;
    bool isQuantised() const;

    const juce::NormalisableRange<float>& getFullRange() const    { return getNormalisableRange(); }
    const juce::NormalisableRange<float>& getCurrentRange() const;
    float getFullRangeStart() const     { return getFullRange().start; }
    float getFullRangeEnd() const       { return getFullRange().end; }
    float getCurrentRangeStart() const  { return getCurrentRange().start; }
    float getCurrentRangeEnd() const    { return getCurrentRange().end; }
    juce::String getUnits() const;

    /** A linear position raised to 1/skew: where the skewed range shows it. */
    float applySkew (float t) const;

    /** A position raised to the skew: turns a linear proportion into a control position. */
    float removeSkew (float t) const;

    /** The normalised position a reset to the default goes to (a control's, the host's and a
        state's without a value alike). */
    float getDefaultPosition() const;

    //==============================================================================
    // Change gestures and the enabled flag
    void beginChangeGesture();
    void endChangeGesture();
    bool isInGesture() const;

    void setEnabled (bool shouldBeEnabled);
    bool isEnabled() const;

    /** Whether gestures go straight to the host (true) or are ended from the message thread once
        the value has been still for a while (hosts that need it: Bitwig Studio). Process-wide. */
    static void setDirectHostGestures (bool direct) noexcept;
    static bool usesDirectHostGestures() noexcept;

    /** Sets the gesture mode from the host check (called by the top-level processor's prepare). */
    static void updateHostGestureMode();

    /** Replaces the "host is Bitwig Studio" check (tests take the deferred path with it); while it
        is empty the host type decides. */
    static inline UpperLayerHook<bool()> hostIsBitwigCheck;

    /** Stillness after which a deferred host gesture ends, and how often that is tested. */
    static constexpr juce::uint32 deferredGestureQuietMs = 100;
    static constexpr int deferredGestureTestIntervalMs = 10;

    //==============================================================================
    // MIDI
    void applyMidiValue (float value, double samplePosition) override;
    int getMidiFeedbackValue() override;

    void setMidiMode (int mode) noexcept  { midiMode = mode; }
    int getMidiMode() const noexcept      { return midiMode; }

    //==============================================================================
    // Automation (the automator is created on first request and lives as long as the parameter)
    ParameterAutomator* getAutomator();
    /** The automator if it exists, never creating one (audio thread). */
    ParameterAutomator* findAutomator() const noexcept { return automator.load(); }
    bool isAutomationRunning() const noexcept;

    /** The automator's output path: a position inside the current range, quantised and clamped,
        written without host notification, inversion or the integer rule. */
    void setValueInCurrentRange (float t);

    //==============================================================================
    // Modulation
    void applyModulation (float sourceValue);          // audio thread
    void advanceModulation (int numSamples) noexcept;   // audio thread, once per block
    void endModulation (bool rampOut);                 // audio thread (or while it is held off)
    void clearModulation();                            // any thread
    bool isModulated() const noexcept            { return modulationBase.load() != -1.0f; }
    float getModulationBase() const noexcept     { return modulationBase.load(); }
    float getModulationOffset() const noexcept   { return modulationOffset.getCurrentValue(); }
    void updateModulationBase (float v) noexcept;

    /** Whether advanceModulation has nothing to do until a modulation starts or another thread
        asks for a change (audio thread). */
    bool isModulationIdle() const noexcept;

    /** Lets an owner's per-block loop visit only the parameters whose modulation moves: from now
        on each start of a modulation, and each request from another thread, sets the bit in the
        flags (after the request is visible). Called by the owner once, before audio starts. */
    void setModulationActivityFlag (std::atomic<std::uint64_t>* flags, std::uint64_t bit) noexcept
    {
        activityFlags = flags;
        activityBit = bit;
    }

    /** Whether an owner already watches this parameter through setModulationActivityFlag. */
    bool hasModulationActivityFlag() const noexcept { return activityFlags != nullptr; }

    /** Sets the activity bit (see setModulationActivityFlag) when the automation starts, so the
        owner's per-block loop runs it from the next block. Any thread, once the automator runs. */
    void noteAutomationStarted() noexcept { markModulationActive(); }

    /** Lets an owner's per-block loop read only the values that changed: from now on each change
        of the value (on any thread, after the new value is visible) sets the bit in the flags.
        Called by the owner once, before audio starts. */
    void setValueChangeFlag (std::atomic<std::uint64_t>* flags, std::uint64_t bit) noexcept
    {
        valueChangeFlags = flags;
        valueChangeBit = bit;
    }

    void setModulationDepth (float d) noexcept   { if (std::isfinite (d)) modulationDepth.store (d); }
    float getModulationDepth() const noexcept    { return modulationDepth.load(); }

    /** Length of the modulation ramp. */
    static constexpr double modulationRampSeconds = 0.05;

    /** The rate of the processor this parameter belongs to, given by its prepare; the modulation
        ramp and the automator run at it. Until then the device rate of the shared set-up is used. */
    void setProcessSampleRate (double rate) noexcept  { processSampleRate.store (rate); }
    double getProcessSampleRate() const;

    //==============================================================================
    // Aliasing
    void linkTo (MidiParam* source, bool takeName);
    void setValueObject (ParameterValueObject* newValueObject);

    void setExtraText (const juce::String& text)  { extraText = text; }
    const juce::String& getExtraText() const noexcept { return extraText; }

    //==============================================================================
    // Saved state
    void saveToTree (juce::ValueTree parent);
    void loadFromTree (juce::ValueTree parent);
    void saveState (juce::ValueTree parent);
    void loadState (juce::ValueTree parent);

    /** 0: processor state; 1: settings file and session state; 2: settings file only. */
    void setSaveMode (int mode) noexcept  { saveMode = mode; }
    int getSaveMode() const noexcept      { return saveMode; }

    //==============================================================================
    void setIsMeta (bool meta) noexcept              { isMeta = meta; }
    void setButtonHueShift (bool shift) noexcept     { buttonHueShift = shift; }
    bool getButtonHueShift() const noexcept          { return buttonHueShift; }
    juce::uint32 getLastChangeMs() const noexcept    { return lastChangeMs.load(); }

    /** Called by the processor once it has added this parameter (on whichever thread builds the
        processor): from then on reports go to the host. Other threads read only this flag, never
        the index the framework writes meanwhile. */
    void markRegisteredWithProcessor() noexcept      { registeredWithProcessor.store (true); }

    /** Whether the host gesture of this parameter is open (message thread). */
    bool isHostGestureOpen() const noexcept          { return hostGestureOpen; }

private:
    enum MidiParamFlags : juce::uint32
    {
        pendingHostValue    = firstSubclassFlag << 0,
        pendingGestureBegin = firstSubclassFlag << 1,
        pendingGestureEnd   = firstSubclassFlag << 2,
        pendingDeferredGesture = firstSubclassFlag << 3
    };

    void deliverPendingNotifications (juce::uint32 flags) override;
    void timerCallback() override;

    void initialise();
    void attachTo (ParameterValueObject* vo);
    void detachFromValueObject();
    bool hasHostIndex() const noexcept   { return registeredWithProcessor.load(); }
    bool isStaleEchoAfterLoad (float hostValue) noexcept;
    void openHostGesture();
    void closeHostGesture();
    void handleDeferredGesture();
    void writeModulatedValue (float normalised);
    void markModulationActive() noexcept;
    void markValueChanged() noexcept;
    float plainFromNormalised (float normalised) const;
    float automatorBaseValue() const noexcept;
    bool setAutomatorBaseValue (float v) noexcept;
    void stopAutomator();
    void destroyAutomator();
    void saveAutomatorState (juce::ValueTree& child);
    void loadAutomatorState (const juce::ValueTree& automatorChild);

    std::shared_ptr<MySharedData> sharedData;
    SwappableValueObject valueObject;
    std::atomic<float> modulationBase { -1.0f };
    bool isMeta = false;
    std::atomic<float> modulationDepth { 0.5f };
    std::atomic<double> processSampleRate { 0.0 };
    std::atomic<bool> modulationRampOutRequested { false };   // set by a state save, honoured by the audio thread
    std::atomic<bool> modulationResetRequested { false };     // set by a clear, honoured by the audio thread
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> modulationOffset;
    bool modulationEnding = false;
    std::atomic<std::uint64_t>* activityFlags = nullptr;
    std::uint64_t activityBit = 0;
    std::atomic<std::uint64_t>* valueChangeFlags = nullptr;
    std::uint64_t valueChangeBit = 0;
    int saveMode = 0;
    struct AutomatorDeleter { void operator() (ParameterAutomator*) const; };
    std::unique_ptr<ParameterAutomator, AutomatorDeleter> automatorOwner;
    std::atomic<ParameterAutomator*> automator { nullptr };
    juce::String extraText;
    std::atomic<juce::uint32> lastChangeMs { (juce::uint32) -1 };
    bool buttonHueShift = false;
    std::atomic<int> midiMode { absolute };
    bool hostGestureOpen = false;   // message thread only
    std::atomic<bool> registeredWithProcessor { false };

    // The last report to the host (0..1; -1: none, or already answered) and the value object's
    // load count when it went out.
    std::atomic<float> reportedValue { -1.0f };
    std::atomic<juce::uint32> reportedAtLoad { 0 };

    JUCE_DECLARE_WEAK_REFERENCEABLE (MidiParam)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiParam)
};
