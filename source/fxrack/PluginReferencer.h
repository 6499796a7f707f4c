#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "fxrack/PluginEffect.h"
#include "params/ObjectWithParamArray.h"

#include <atomic>
#include <memory>

class EffectsHost;
class MySharedData;

/**
    One slot of an effects chain. It remembers the effect the user chose, owns the PluginEffect
    that holds the effect, and shows the slot to hosts through macro parameters "FX<slot>.<index>"
    that follow the held effect's parameters.

    Choosing is asynchronous: the chosen description is stored and a change message posted; the
    effect is created, swapped or cleared, its parameters rewired and its saved state restored when
    that message arrives on the message thread.
*/
class PluginReferencer : public juce::ChangeBroadcaster,
                         public juce::ReferenceCountedObject,
                         public juce::Value::Listener,
                         public juce::ChangeListener,
                         public ObjectWithParamArray
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<PluginReferencer>;

    static constexpr int numMacros = 10;
    /** The first menu id the framework's plug-in list gives its entries. */
    static constexpr int firstEffectMenuId = 843383796;
    /** How long a swap waits before trying again while the old effect's preset is being read or written. */
    static constexpr int retryDelayMs = 20;

    PluginReferencer (EffectsHost* owner, int slotNumber);
    ~PluginReferencer() override;

    int getNumber() const noexcept                        { return number; }
    const juce::String& getHostName() const noexcept      { return hostName; }
    void setHostName (const juce::String& name)           { hostName = name; }

    //==============================================================================
    void setDescription (const juce::PluginDescription& description, bool enable);
    void chooseFromMenu (int menuResultId);
    /** Adds the effect list to a menu (ids from firstEffectMenuId) and the "Manage Plugins" command. */
    void addEffectsToMenu (juce::PopupMenu& menu) const;
    void reset();
    void clearEffect();
    void applyChosenEffect();

    void saveState (juce::ValueTree tree);
    void loadState (juce::ValueTree tree);

    juce::PluginDescription getChosenDescription() const;
    juce::ChangeBroadcaster& getChoiceBroadcaster() noexcept { return choiceBroadcaster; }

    //==============================================================================
    PluginEffect& getEffect() noexcept                    { return *effect; }
    /** The held effect processor, or null. */
    juce::AudioProcessor* getProcessor() const noexcept   { return effect->getProcessor(); }

    /** Puts a processor into the slot at once (a built-in effect or a plug-in instance; null
        clears the slot) and rewires the macros. Message thread. */
    void setProcessor (std::unique_ptr<juce::AudioProcessor> processor);

    /** Processor parameters that follow this slot's effect (besides aliases of the macros). */
    void addLinkedParameter (MidiParam* param)            { linkedParams.addIfNotAlreadyThere (param); }
    /** Whether the parameter was linked to this slot, or shares a value object with a macro. */
    bool linksParameter (const MidiParam* param) const;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void valueChanged (juce::Value&) override {}

private:
    void relinkMacros();
    void showClearedMacros();

    EffectsHost* owner;
    int number;
    juce::String hostName;
    PluginEffect::Ptr effect;
    std::shared_ptr<MySharedData> sharedData;
    juce::ChangeBroadcaster choiceBroadcaster;
    juce::PluginDescription chosenDescription;
    juce::CriticalSection choiceLock;   // the choice may be written by a processor's state thread
    /** A choice made with enable = true switches the effect on once it is linked into the slot. */
    std::atomic<bool> enableWhenLinked { false };
    juce::Array<MidiParam*> linkedParams;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PluginReferencer)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginReferencer)
};

/** The identifier a saved slot names, with older spellings of built-in effects brought up to date. */
juce::String normaliseEffectIdentifier (const juce::String& identifier);
