/*
 * Turns the choice of an effect for one slot into a loaded, linked and restored effect. A choice
 * is stored under a lock and announced by a change message; applyChosenEffect then compares it
 * with what the slot holds and swaps, relinks or restores as needed. Menu picks, resets and loaded
 * states take that route, while setProcessor hands over a finished instance directly. The macros
 * are linked to the slot's parameters after a swap and show neutral names once the slot is
 * emptied.
 */
#include "fxrack/PluginReferencer.h"

#include "core/processor/InternalPlugin.h"
#include "core/MySharedData.h"
#include "fxrack/EffectFactory.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
// The framework builds the string from format, name, a hash of fileOrIdentifier and the id, so all
// four fields must equal those of the listed effect for a comparison to succeed.
juce::String builtInIdentifier (const juce::String& name, int typeId)
{
    juce::PluginDescription description;
    description.name = name;
    description.fileOrIdentifier = name;
    description.pluginFormatName = "custom";
    description.uniqueId = typeId;
    return description.createIdentifierString();
}

juce::PluginDescription emptyDescription()
{
    return {};
}
} // namespace

// Only an exact match is translated. Any other identifier comes back unchanged, the empty one
// included, so loadState can still test the result for emptiness.
juce::String normaliseEffectIdentifier (const juce::String& identifier)
{
    // The band-split equaliser was once listed as "Multi Band EQ"; its processor is "MultiBand EQ".
    static const auto olderSpelling = builtInIdentifier ("Multi Band EQ", 5);

    if (identifier == olderSpelling)
        return builtInIdentifier ("MultiBand EQ", 5);

    return identifier;
}

//==============================================================================
PluginReferencer::PluginReferencer (EffectsHost* ownerChain, int slotNumber)
    : owner (ownerChain), number (slotNumber)
{
    // A slot may be built on a background thread, so the message manager is held while the effect
    // and its listeners are set up.
    const juce::MessageManagerLock mml (juce::Thread::getCurrentThread());

    effect = new PluginEffect (owner);
    sharedData = getSharedData();

    for (int i = 0; i < numMacros; ++i)
    {
        const auto suffix = juce::String (number) + "." + juce::String (i);
        // Slot 2 gets "FX2.0", "FX2.1" and so on as parameter names, with "Param 2.0", "Param 2.1"
        // on display.
        auto* macro = addParam (new MidiParam ("FX" + suffix, juce::NormalisableRange<float> (0.0f, 1.0f)));
        macro->setDisplayName ("Param " + suffix);
    }

    choiceBroadcaster.addChangeListener (this);
    effect->addChangeListener (this);
}

PluginReferencer::~PluginReferencer()
{
    const juce::MessageManagerLock mml (juce::Thread::getCurrentThread());

    // Makes the weak reference held by a delayed retry return null, so a timer that fires after
    // destruction does nothing.
    masterReference.clear();
    choiceBroadcaster.removeChangeListener (this);
    effect->removeChangeListener (this);
    effect = nullptr;
}

//==============================================================================
void PluginReferencer::setDescription (const juce::PluginDescription& description, bool enable)
{
    // A nameless description is ignored rather than treated as "no effect"; emptying the slot goes
    // through reset.
    if (description.name.isEmpty())
        return;

    enableWhenLinked = enable;

    // A choice made to be heard drops any saved state still waiting, which would otherwise be
    // loaded over the new effect. loadState passes false to keep that state.
    if (enable)
    {
        effect->clearPendingState();
        effect->getEnabledParam().getValueObject()->setValue (1.0f);
    }

    {
        const juce::ScopedLock cl (choiceLock);
        chosenDescription = description;
    }

    if (description.uniqueId == 0 && description.category == "Native")
        sharedData->addBuiltInEffects();

    // Change messages are asynchronous and merge, so after several quick choices only the last one
    // stored is applied.
    choiceBroadcaster.sendChangeMessage();
}

void PluginReferencer::chooseFromMenu (int menuResultId)
{
    // Item ids are list positions counted from firstEffectMenuId, as numbered by addEffectsToMenu.
    // A result outside the list gives an index the range check rejects.
    const auto index = menuResultId - firstEffectMenuId;
    const auto effects = sharedData->getEffectPluginList();

    if (juce::isPositiveAndBelow (index, effects.size()))
        setDescription (effects.getReference (index), true);
}

void PluginReferencer::addEffectsToMenu (juce::PopupMenu& menu) const
{
    const auto effects = sharedData->getEffectPluginList();
    const auto held = effect->getDescription();

    for (int i = 0; i < effects.size(); ++i)
    {
        const auto& description = effects.getReference (i);
        // The name is compared as well as the id, so an entry that merely shares the id is not
        // ticked.
        const auto ticked = held.uniqueId != 0 && description.uniqueId == held.uniqueId
                            && description.name == held.name;
        menu.addItem (firstEffectMenuId + i, description.name, true, ticked);
    }

    menu.addSeparator();
    menu.addCommandItem (&sharedData->getCommandManager(), MySharedData::managePluginsCommand);
}

void PluginReferencer::reset()
{
    if (! effect->hasProcessor())
        return;

    // Cancels a switch-on left by an earlier choice that has not been applied yet.
    enableWhenLinked = false;

    effect->getEnabledParam().getValueObject()->setValue (0.0f);

    {
        const juce::ScopedLock cl (choiceLock);
        // An empty description has id 0, which applyChosenEffect takes as the order to clear the
        // slot.
        chosenDescription = emptyDescription();
    }

    effect->clearPendingState();
    choiceBroadcaster.sendChangeMessage();
}

//==============================================================================
void PluginReferencer::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &choiceBroadcaster)
    {
        applyChosenEffect();
    }
    else if (source == effect.get())
    {
        // The macros are usable only while the slot is switched on and really holds an effect.
        const auto on = effect->getEnabledParam().getNormalisedValue() != 0.0f && effect->hasProcessor();

        for (auto* param : params)
            param->setEnabled (on);
    }

    sendChangeMessage();
}

juce::PluginDescription PluginReferencer::getChosenDescription() const
{
    const juce::ScopedLock cl (choiceLock);
    return chosenDescription;
}

void PluginReferencer::applyChosenEffect()
{
    const auto chosen = getChosenDescription();
    const auto uid = chosen.uniqueId;
    const auto held = effect->getDescription();

    // The old effect goes only after its state lock is released.
    const PluginEffect::RetirementHold hold (*effect);

    // Only ids are compared: choosing the effect already held keeps the instance and goes straight
    // on to relinking and restoring, so a saved state reaches it without a reload.
    if (uid != held.uniqueId)
    {
        // A built-in effect is never swapped while its own state thread loads or saves a preset.
        // That thread may be waiting for the message thread, so the message thread only tries the
        // lock and comes back a little later when it is busy.
        std::unique_ptr<juce::ScopedTryLock> oldStateLock;

        if (auto* old = effect->getInternalEffect())
        {
            // Declared after the retirement hold, this lock is destroyed before it on every return
            // path, so it never outlives the effect it belongs to.
            oldStateLock = std::make_unique<juce::ScopedTryLock> (old->getStateLock());

            if (! oldStateLock->isLocked())
            {
                juce::WeakReference<PluginReferencer> self (this);
                juce::Timer::callAfterDelay (retryDelayMs, [self]
                {
                    // The retry reads the stored choice again, so a newer choice made during the
                    // delay wins.
                    if (auto* slot = self.get())
                        slot->applyChosenEffect();
                });
                return;
            }
        }

        if (uid == 0)
        {
            clearEffect();
            return;
        }

        if (chosen.category == "Native")
        {
            auto created = createInternalEffect (uid);

            // When the factory yields nothing, the slot keeps its old effect.
            if (created == nullptr)
                return;

            effect->setInternalEffect (std::move (created));
        }
        else
        {
            oldStateLock.reset();
            const auto id = chosen.createIdentifierString();

            if (id != effect->getIdentifier())
            {
                // The identifier must be stored first, because loadExternalPlugin finds the
                // plug-in by it.
                effect->setIdentifier (id);
                effect->loadExternalPlugin();
                effect->relinkParameters();

                // If a built-in effect is still held after the load, the slot's "Live" parameter
                // is tied to it again.
                if (auto* stillHeld = effect->getInternalEffect())
                    effect->getLiveParam().linkTo (&stillHeld->liveParam, true);

                if (effect->hasProcessor())
                    effect->getEnabledParam().getValueObject()->setValue (1.0f);
            }
        }

        if (! effect->hasProcessor())
            return;
    }
    else if (! effect->hasProcessor())
    {
        return;
    }

    {
        // Never block the message thread on the audio thread: a busy slot is restored at the next
        // change message.
        const juce::ScopedTryLock sl (effect->getSlotLock());

        if (sl.isLocked())
        {
            // The slot lock is already held here; it is re-entrant, so nested locking on this
            // thread does not deadlock.
            effect->relinkParameters();

            // Relinking hands the slot the effect's own on/off value, which a new effect may
            // start with off: a choice made to be heard switches it on.
            if (enableWhenLinked.exchange (false))
                effect->getEnabledParam().getValueObject()->setValue (1.0f);

            if (auto* builtIn = effect->getInternalEffect())
            {
                const auto pending = effect->getPendingState();

                // A waiting state takes precedence. The default preset is loaded only when the
                // effect wants one and has not been given a state, and a current preset name is
                // preferred to the default name.
                if (pending.isValid())
                    effect->loadState (pending);
                else if (builtIn->loadDefaultPreset && ! builtIn->stateGiven.load())
                    builtIn->loadPresetByName (builtIn->getCurrentPresetName().isNotEmpty() ? builtIn->getCurrentPresetName()
                                                                                             : builtIn->defaultPresetName);
            }
            else
            {
                const auto pending = effect->getPendingState();

                if (pending.isValid())
                    effect->loadState (pending);
            }

            // Brings changeListenerCallback round again, which updates whether the macros are
            // enabled.
            effect->sendChangeMessage();
        }
    }

    relinkMacros();
    sendChangeMessage();
}

void PluginReferencer::relinkMacros()
{
    linkParamsTo (effect.get());
}

void PluginReferencer::clearEffect()
{
    // Unlike the restore step, this waits for the lock, so the check and the release form one step
    // that no audio block can interrupt.
    const juce::ScopedLock sl (effect->getSlotLock());

    if (! effect->hasProcessor())
        return;

    effect->releaseProcessor();
    showClearedMacros();
    sendChangeMessage();
}

void PluginReferencer::showClearedMacros()
{
    // The macros follow the slot's own (now unlinked) parameters again, shown as "p.<index>".
    linkParamsTo (effect.get());

    for (int i = 0; i < params.size(); ++i)
    {
        auto* macro = params[i];
        macro->setDisplayName ("p." + juce::String (i));
        // Value object and macro both return to 0..1 and the unit is emptied, so no range or unit
        // of the released effect stays on display.
        macro->getValueObject()->setFullAndCurrentRange (0.0f, 1.0f);
        macro->setRange (0.0f, 1.0f);
        macro->setUnits ({});
        macro->sendChangeMessage();
    }
}

//==============================================================================
void PluginReferencer::saveState (juce::ValueTree tree)
{
    if (effect->hasProcessor())
        effect->saveState (tree);

    // Leaves an empty "linkages" child even when the tree is reused, so entries from an earlier
    // save do not survive.
    tree.getOrCreateChildWithName ("linkages", nullptr).removeAllChildren (nullptr);
}

void PluginReferencer::loadState (juce::ValueTree tree)
{
    // Stored before the choice is announced, so it is in place when applyChosenEffect looks for
    // it.
    effect->setPendingState (tree);
    const auto name = normaliseEffectIdentifier (tree.getProperty ("pluginName").toString());

    if (name.isNotEmpty())
    {
        std::unique_ptr<juce::PluginDescription> found;

        // getTypes copies the list under the list's own lock.
        for (const auto& description : sharedData->knownPluginList.getTypes())
        {
            if (description.matchesIdentifierString (name))
            {
                found = std::make_unique<juce::PluginDescription> (description);
                break;
            }
        }

        if (found != nullptr)
            setDescription (*found, false);
    }
    else
    {
        reset();
    }

    // The choice is applied later by message, so a slot that was empty is still empty at this
    // point and is switched off meanwhile.
    if (! effect->hasProcessor())
        effect->getEnabledParam().setValue (0.0f);
}

//==============================================================================
void PluginReferencer::setProcessor (std::unique_ptr<juce::AudioProcessor> processor)
{
    if (processor == nullptr)
    {
        {
            // The stored choice is emptied too, so a later applyChosenEffect does not bring the
            // old effect back.
            const juce::ScopedLock cl (choiceLock);
            chosenDescription = emptyDescription();
        }

        clearEffect();
        return;
    }

    // Built-in effects are plug-in instances as well, so this test must come before the more
    // general one.
    if (auto* builtIn = dynamic_cast<InternalPlugin*> (processor.get()))
    {
        processor.release();
        std::unique_ptr<InternalPlugin> owned (builtIn);
        const auto description = owned->getPluginDescription();

        {
            const juce::ScopedLock cl (choiceLock);
            // Recording the description keeps choice and held effect in step, so a later
            // applyChosenEffect sees equal ids and does not swap.
            chosenDescription = description;
        }

        effect->setInternalEffect (std::move (owned));
    }
    else if (auto* instance = dynamic_cast<juce::AudioPluginInstance*> (processor.get()))
    {
        processor.release();
        std::unique_ptr<juce::AudioPluginInstance> owned (instance);
        const auto description = owned->getPluginDescription();

        {
            const juce::ScopedLock cl (choiceLock);
            chosenDescription = description;
        }

        // With the identifier stored, choosing this same plug-in later does not load it again.
        effect->setIdentifier (description.createIdentifierString());
        effect->setExternalInstance (std::move (owned));
    }
    else
    {
        jassertfalse; // only plug-in instances can be held by a slot
        // The argument still owns the rejected processor, which is deleted on return.
        return;
    }

    relinkMacros();
    sendChangeMessage();
}

bool PluginReferencer::linksParameter (const MidiParam* param) const
{
    if (param == nullptr)
        return false;

    if (linkedParams.contains (const_cast<MidiParam*> (param)))
        return true;

    // Linked parameters share one value object, so identity is compared here, not the current
    // values.
    for (auto* macro : params)
        if (macro->getValueObject() == param->getValueObject())
            return true;

    return false;
}
