#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <functional>

/** An icon a control may show for a parameter: a path in its own nominal box (the control
    scales it to its bounds), a fill and a stroke fill. Fill and stroke default to opaque black,
    like a fresh path drawable; an empty path means "no icon". */
struct ParameterIcon
{
    juce::Path path;
    juce::FillType fill;
    juce::FillType strokeFill;
};

/**
    The value store behind a parameter, shared by the parameter and all its aliases.

    It holds the plain value (in real units), three range blocks (pitch, unquantised, beat) of which
    the active range mode picks one, the quantisation settings, the units text, a colour and the
    shared change-gesture and enabled flags, and the two icons (off and on) that switches show.
    Aliases hold the same object, so they move, quantise and gesture together.

    Threading: the plain value is an atomic float; it may be written from the message thread, host
    threads and the audio thread, and listeners are called synchronously on the writing thread,
    under the listener list's lock (listeners do nothing there but raise flags).
    Ranges, units and the listener list are configured on the message thread; so are the icons,
    once the object can be seen by a control.
*/
class ParameterValueObject : public juce::ReferenceCountedObject,
                             public juce::AsyncUpdater
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ParameterValueObject>;

    enum class RangeMode : juce::int32
    {
        unquantised = 0,
        beat = 1,
        pitch = 2
    };

    /** One range block: the range, the narrowed current range, units and a default. */
    struct RangeBlock
    {
        bool hasRange = false;
        juce::NormalisableRange<float> fullRange { 0.0f, 1.0f };
        juce::NormalisableRange<float> currentRange { 0.0f, 1.0f };
        int baseKey = 0;              // pitch block only: the key of scale degree 0
        bool keySelectable = false;   // pitch block only: controls offer a choice of base key
        juce::String units;
        float defaultValue = 0.0f;    // linear proportion 0..1 of the full range
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** Called on the thread that changed the value. */
        virtual void parameterValueObjectChanged (ParameterValueObject& changed) = 0;

        /** Called on the thread that changed the shared change-gesture flag. */
        virtual void parameterValueObjectGestureChanged (ParameterValueObject&) {}

        /** Called on the thread that changed the shared enabled flag. */
        virtual void parameterValueObjectEnabledChanged (ParameterValueObject&) {}
    };

    ParameterValueObject() = default;
    ~ParameterValueObject() override;

    //==============================================================================
    float getValue() const noexcept { return value.load (std::memory_order_relaxed); }

    /** Stores the value (magnitudes up to 1e-8 become 0) and notifies the listeners before
        returning; nothing happens when the value is already stored. No range check. */
    void setValue (float newValue);

    /** Calls every listener, the last registered first. */
    void notifyListeners();

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    //==============================================================================
    const juce::NormalisableRange<float>& getFullRange() const noexcept     { return getActiveBlock().fullRange; }
    const juce::NormalisableRange<float>& getCurrentRange() const noexcept  { return getActiveBlock().currentRange; }

    void setFullAndCurrentRange (float start, float end);
    void setCurrentRange (float start, float end);
    void resetCurrentRange();
    void setSkew (float skew);
    void setRangeForMode (int mode, const juce::NormalisableRange<float>& range, bool keySelectable);

    /** Sets the units and the unquantised block's units, when the text differs. */
    void setUnits (const juce::String& newUnits);
    const juce::String& getUnits() const noexcept { return units; }

    void setBaseKey (int key) noexcept { pitchBlock.baseKey = key; }
    int getBaseKey() const noexcept    { return pitchBlock.baseKey; }

    RangeMode getMode() const noexcept  { return mode; }
    bool isQuantised() const noexcept   { return mode != RangeMode::unquantised; }
    bool isBeatMode() const noexcept    { return mode == RangeMode::beat; }
    bool isPitchMode() const noexcept   { return mode == RangeMode::pitch; }

    RangeBlock& getActiveBlock() noexcept;
    const RangeBlock& getActiveBlock() const noexcept;
    RangeBlock& getBlock (RangeMode m) noexcept;
    const RangeBlock& getBlock (RangeMode m) const noexcept;

    //==============================================================================
    void setBeatQuantisation (int index);
    void setPitchQuantisation (int mask);

    int getBeatQuantisation() const noexcept  { return qIndex; }
    int getPitchScaleMask() const noexcept    { return pitchScaleMask; }

    /** The value quantised by the current settings (beat first, then pitch). */
    float quantise (float v) const;

    bool isIntegerOnly() const noexcept        { return integerOnly; }
    void setIntegerOnly (bool shouldBe) noexcept { integerOnly = shouldBe; }

    //==============================================================================
    /** Stores a default as a linear proportion of the active full range (no skew) in the block
        chosen by the quantisation settings. */
    void setDefaultValue (float v, bool isNormalised);
    float getDefaultValue() const noexcept;

    int getColour() const noexcept        { return colour.load (std::memory_order_relaxed); }
    void setColour (int argb) noexcept     { colour.store (argb, std::memory_order_relaxed); }

    //==============================================================================
    /** The icon shown while the value is 0 (and while it is not, when the on icon is empty). */
    const ParameterIcon& getOffIcon() const noexcept  { return offIcon; }

    /** The icon shown while the value is not 0; empty unless set. */
    const ParameterIcon& getOnIcon() const noexcept   { return onIcon; }

    void setIcons (ParameterIcon newOffIcon, ParameterIcon newOnIcon = {});

    /** Sets the icons from sources that read the program's look and feel, which belongs to the
        message thread: they run at once when called there (or with the message manager locked),
        else from the message queue, which keeps this object alive until then. Without a message
        manager the icons stay as they are. An empty on-source leaves the on icon empty. */
    void setIconsOnMessageThread (std::function<ParameterIcon()> offSource,
                                  std::function<ParameterIcon()> onSource = {});

    /** Runs a change that reads the program's look and feel (icons, colours): at once on the
        message thread (or with the message manager locked), else from the message queue, which
        keeps this object alive until then. Without a message manager nothing happens. */
    void changeOnMessageThread (std::function<void (ParameterValueObject&)> change);

    //==============================================================================
    /** The shared change-gesture flag. setGesture returns true when it changed the flag (only one
        of several concurrent callers wins) and tells the listeners. */
    bool isInGesture() const noexcept { return gesture.load(); }
    bool setGesture (bool inGesture);

    bool isEnabled() const noexcept { return enabled.load(); }
    void setEnabled (bool shouldBeEnabled);

    //==============================================================================
    /** Counts the state loads that set this value (any thread), and remembers when the last one
        came. Parameters sharing the value compare counts to tell whether a load came between two
        moments. */
    void noteStateLoad() noexcept
    {
        lastStateLoadMs.store (juce::Time::getMillisecondCounter());
        stateLoads.fetch_add (1);
    }

    juce::uint32 getStateLoads() const noexcept       { return stateLoads.load(); }
    juce::uint32 getLastStateLoadMs() const noexcept  { return lastStateLoadMs.load(); }

private:
    void handleAsyncUpdate() override;
    void clampValueIntoCurrentRange();
    RangeBlock& getDefaultBlock() noexcept;
    const RangeBlock& getDefaultBlock() const noexcept;

    std::atomic<int> colour { -1 };
    ParameterIcon offIcon, onIcon;
    juce::String units;
    int qIndex = 0;
    int pitchScaleMask = 1;
    bool integerOnly = false;

    RangeBlock pitchBlock, unquantisedBlock, beatBlock;
    RangeMode mode = RangeMode::unquantised;

    // Locked: values may be written (and listeners called) on the audio and state threads while
    // the message thread adds and removes listeners. The callbacks only raise flags.
    juce::ListenerList<Listener, juce::Array<Listener*, juce::CriticalSection>> listeners;
    std::atomic<float> value { 0.0f };
    std::atomic<bool> gesture { false };
    std::atomic<bool> enabled { true };
    std::atomic<juce::uint32> stateLoads { 0 }, lastStateLoadMs { 0 };

    JUCE_DECLARE_WEAK_REFERENCEABLE (ParameterValueObject)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterValueObject)
};
