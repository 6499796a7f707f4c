#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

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
    The ranges, quantisation settings and units form one published set (Ranges), read whole on any
    thread without locking: a change is made on a copy that then replaces the set, so a reader sees
    the set before or after a change, never half of one. Changes are made off the audio thread
    (they allocate); writers on several threads take turns. The listener list is configured on the
    message thread; so are the icons, once the object can be seen by a control.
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
        float defaultValue = 0.0f;    // linear proportion 0..1 of the full range, or a normalised
                                      // position when defaultIsNormalised
        bool defaultIsNormalised = false;   // given as a plain value: stored through the skew

        bool operator== (const RangeBlock& other) const noexcept;
        bool operator!= (const RangeBlock& other) const noexcept { return ! operator== (other); }
    };

    /** Everything that shapes the value, published as one whole: the three range blocks, the
        active mode, the quantisation settings and the units. */
    struct Ranges
    {
        RangeBlock pitch, unquantised, beat;
        RangeMode mode = RangeMode::unquantised;
        int qIndex = 0;
        int pitchScaleMask = 1;
        juce::String units;

        RangeBlock& block (RangeMode m) noexcept;
        const RangeBlock& block (RangeMode m) const noexcept;
        RangeBlock& active() noexcept               { return block (mode); }
        const RangeBlock& active() const noexcept   { return block (mode); }

        /** The block whose default applies: beat when beat-quantised, else unquantised when no
            scale is chosen, else pitch. */
        RangeBlock& defaultBlock() noexcept;
        const RangeBlock& defaultBlock() const noexcept;

        bool operator== (const Ranges& other) const noexcept;
        bool operator!= (const Ranges& other) const noexcept { return ! operator== (other); }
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

    ParameterValueObject();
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
    /** The current set of ranges: stays valid and unchanged while the caller reads it, whatever
        other threads change meanwhile. Read it once where several fields must agree. */
    const Ranges& getRanges() const noexcept { return *ranges.load (std::memory_order_acquire); }

    /** Changes the ranges: the change is made on a copy of the current set, which then replaces it
        (a change that leaves the set as it is publishes nothing). Not on the audio thread. */
    template <typename Change>
    void changeRanges (Change&& change)
    {
        const juce::ScopedLock writing (rangeWriteLock);
        auto next = std::make_unique<Ranges> (getRanges());
        change (*next);
        publish (std::move (next));
    }

    const juce::NormalisableRange<float>& getFullRange() const noexcept     { return getActiveBlock().fullRange; }
    const juce::NormalisableRange<float>& getCurrentRange() const noexcept  { return getActiveBlock().currentRange; }

    void setFullAndCurrentRange (float start, float end);
    void setCurrentRange (float start, float end);
    void resetCurrentRange();
    void setSkew (float skew);
    void setRangeForMode (int mode, const juce::NormalisableRange<float>& range, bool keySelectable);

    /** Sets the units and the unquantised block's units, when the text differs. */
    void setUnits (const juce::String& newUnits);
    const juce::String& getUnits() const noexcept { return getRanges().units; }

    void setBaseKey (int key);
    int getBaseKey() const noexcept    { return getRanges().pitch.baseKey; }

    RangeMode getMode() const noexcept  { return getRanges().mode; }
    bool isQuantised() const noexcept   { return getMode() != RangeMode::unquantised; }
    bool isBeatMode() const noexcept    { return getMode() == RangeMode::beat; }
    bool isPitchMode() const noexcept   { return getMode() == RangeMode::pitch; }

    const RangeBlock& getActiveBlock() const noexcept           { return getRanges().active(); }
    const RangeBlock& getBlock (RangeMode m) const noexcept     { return getRanges().block (m); }

    //==============================================================================
    void setBeatQuantisation (int index);
    void setPitchQuantisation (int mask);

    int getBeatQuantisation() const noexcept  { return getRanges().qIndex; }
    int getPitchScaleMask() const noexcept    { return getRanges().pitchScaleMask; }

    /** The value quantised by the current settings (beat first, then pitch). */
    float quantise (float v) const;

    bool isIntegerOnly() const noexcept        { return integerOnly.load (std::memory_order_relaxed); }
    void setIntegerOnly (bool shouldBe) noexcept { integerOnly.store (shouldBe, std::memory_order_relaxed); }

    //==============================================================================
    /** Stores a default in the block chosen by the quantisation settings: a normalised default as
        the linear proportion of the full range it is, a plain value as its normalised position in
        the active full range (through the skew, like every other plain value). */
    void setDefaultValue (float v, bool isNormalised);

    /** The stored default: the value given, or the normalised position of a plain default. */
    float getDefaultValue() const noexcept;

    /** The normalised position a reset goes to: a linear default raised to the skew of the
        active full range, a plain default's position as it is. */
    float getDefaultPosition() const noexcept;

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
    void publish (std::unique_ptr<Ranges> next);

    std::atomic<int> colour { -1 };
    ParameterIcon offIcon, onIcon;
    std::atomic<bool> integerOnly { false };

    // The published set, and every set published so far that is kept: a replaced set stays alive
    // for the readers that may still hold it, and is taken again when the same set comes back (a
    // state load or a voice rebuild repeats the ranges it sets). Sets replaced long ago are freed
    // once many have gathered (see publish).
    struct KeptRanges
    {
        std::unique_ptr<Ranges> set;
        juce::uint32 replacedAtMs = 0;
    };

    juce::CriticalSection rangeWriteLock;
    std::vector<KeptRanges> keptRanges;
    std::atomic<const Ranges*> ranges { nullptr };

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
