#pragma once

#include "core/SharedConstants.h"
#include "core/UpperLayerHook.h"
#include "params/MidiMapEntry.h"
#include "params/ParameterMenuItem.h"
#include "params/ParameterNotifier.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

/**
    The MIDI-learn half of every parameter: a map of learned notes and controllers, learning of a new
    entry from the next note or controller that arrives while armed, per-block matching of incoming
    MIDI, and the stored form of the map (a "midiMap" tree inside the parameter's settings tree).
    It also carries the parameter's identifier (its key in saved state), its display name and its
    inverted flag.

    Threading: processMidi runs on the audio thread and never allocates, blocks or takes the
    message-manager lock. It reads the map under a try-lock and skips the block in the rare case
    that the message thread is changing the map at that moment. An entry learned on the audio
    thread goes into a pre-allocated slot: the next events already match it, and the message thread
    then moves it into the map, writes the stored tree, sends the change message and shows the
    notice. Arming, clearing, loading and the menus run on the message thread (loading also on the
    processor's state thread).
*/
class MidiLearner : public juce::ChangeBroadcaster,
                    protected ParameterNotifier::Client
{
public:
    MidiLearner();
    ~MidiLearner() override;

    //==============================================================================
    /** Applies a matched value; the parameter overrides it. */
    virtual void applyMidiValue (float value, double samplePosition);

    /** The value to send back to a controller; the parameter overrides it. */
    virtual int getMidiFeedbackValue();

    //==============================================================================
    /** Audio thread, once per block: learning and matching for the block's events. */
    void processMidi (const juce::MidiBuffer& in, const juce::String& deviceName, float currentValue);

    /** Arms learning: the next note or controller becomes an entry. */
    void startLearning();

    /** Deletes every entry and every stored entry; learning off. */
    void clearMap();

    /** Appends a copy of the entry, stores it first in the "midiMap" tree, learning off. */
    void saveMap (const MidiMapEntry& entry);

    /** Rebuilds the map from a parameter's settings child and from then on shares that tree. */
    void loadMap (juce::ValueTree tree);

    /** Stores the event's value in the first fitting entry (fine entries only when asked). */
    bool findAndStore (const juce::MidiMessage& message, const juce::String& deviceName, bool includeFine);

    /** Sets the fine flag of every entry on the message's controller or key number. */
    void setFine (const juce::MidiMessage& message, bool fine);

    //==============================================================================
    void setInverted (bool shouldBeInverted) noexcept   { inverted.store (shouldBeInverted); }
    bool isInverted() const noexcept                     { return inverted.load(); }
    bool isLearning() const noexcept                     { return learning.load(); }
    bool hasMappings() const noexcept                    { return numEntries.load() > 0; }

    /** True when some entry last received exactly 1.0 (a held key or a controller at the top). */
    bool isHeld() const noexcept                         { return held.load(); }

    /** A copy of the map, in order (the entry learned but not yet taken over included). */
    juce::Array<MidiMapEntry> getEntries() const;
    int getNumEntries() const noexcept                   { return numEntries.load(); }

    juce::String getDisplayName() const;
    void setDisplayName (const juce::String& name);

    /** Sets the identifier to the text filtered to [A-Za-z0-9_] (nothing happens when that is
        empty) and names the parameter with the text when it has no name yet. */
    void setIdentifier (const juce::String& text);
    const juce::Identifier& getIdentifier() const noexcept { return identifier; }

    /** The settings tree: the learner's own until loadMap shares the caller's. */
    juce::ValueTree getSettings() const                   { return settings; }

    //==============================================================================
    enum class LearnClick
    {
        notConsumed,      // let the control handle the click
        learningAgain,    // the parameter was learning: it was armed again
        showMenu          // right click: the control shows getLearnMenuItems (false)
    };

    /** The learn part of a parameter button's mouse handling. */
    LearnClick handleLearnClick (bool rightButtonDown);

    /** First item id of the "Mapped:" entries (the entry's index is added). The range is kept
        apart from every other id of the controls' menus, so the entries stay inert. */
    static constexpr int mappedEntryItemIdBase = 70000;
    static constexpr int addTriggerItemId = 221;
    static constexpr int clearShortcutsItemId = 222;

    /** "Add Midi Trigger", "Clear Shortcuts" and, with a map, "Mapped:" and the entries from the
        last to the first. The button's own menu colours the entries green. */
    ParameterMenuModel getLearnMenuItems (bool forButtonMenu) const;

    /** Acts on a result of the learn items; returns true when the id was one of them. */
    bool handleLearnMenuResult (int itemId);

    //==============================================================================
    /** Where notices go (" Waiting for Midi ", "Mapped ..."): showMessageWindow unless replaced. */
    static inline UpperLayerHook<void (const juce::String& text)> noticeShower { showMessageWindow };

protected:
    enum PendingFlags : juce::uint32
    {
        pendingLearnedEntry = 1u << 0,
        pendingChangeMessage = 1u << 1,
        firstSubclassFlag = 1u << 8
    };

    /** Sends a change message now on the message thread, or has one sent there soon. */
    void signalChange();

    void deliverPendingNotifications (juce::uint32 flags) override;

    /** Called by subclasses' destructors before their members go. */
    void stopNotifications();

    static void showNotice (const juce::String& text);

    std::atomic<bool> inverted { false };

private:
    bool findAndStoreLocked (const juce::MidiMessage& message, const juce::String& deviceName, bool includeFine) noexcept;
    void updateHeldLocked() noexcept;
    void takeOverLearnedEntry();
    void appendEntry (const MidiMapEntry& entry);
    void storeEntryInTree (const MidiMapEntry& entry);
    juce::ValueTree getStoredMap();

    std::atomic<bool> learning { false };
    std::atomic<bool> held { false };
    std::atomic<int> numEntries { 0 };

    mutable juce::SpinLock mapLock;       // held briefly by the message thread; tried by the audio thread
    juce::OwnedArray<MidiMapEntry> map;
    MidiMapEntry learnedSlot;             // written under mapLock by the audio thread
    bool learnedSlotFull = false;         // guarded by mapLock

    float lastValue = -1.0f;              // audio thread only
    juce::Identifier identifier { "none" };
    juce::ValueTree settings { "settings" };
    juce::String displayName { "none" };

    juce::SharedResourcePointer<ParameterNotifier> notifier;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MidiLearner)
    JUCE_DECLARE_NON_COPYABLE (MidiLearner)
};
