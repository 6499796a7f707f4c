/*
 * Turns incoming notes and controllers into parameter values through a map that two threads share.
 * In processMidi an armed learner puts the next event into learnedSlot; otherwise a matching entry
 * leads to applyMidiValue. takeOverLearnedEntry later moves the slot's content into the map and
 * the stored tree. mapLock guards the map and the slot, while numEntries, learning and held are
 * atomics that can be read without it. Code that changes the entries must also update the tree
 * from getStoredMap, because that is what loadMap reads.
 */
#include "params/MidiLearner.h"
#include "core/AudioCallbackScope.h"
#include "core/SharedConstants.h"

#include <cmath>

namespace
{
const juce::Identifier midiMapType ("midiMap");
const char* const loadableIdentifierChars = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-:#@$%";
constexpr float coarseStep = 0.007874016f;   // 1/127 in single precision
constexpr juce::uint32 mappedEntryColour = 0xff008000;

} // namespace

//==============================================================================
MidiLearner::MidiLearner()
{
    notifier->add (*this);
}

MidiLearner::~MidiLearner()
{
    // Deliveries stop first, so none reaches a partly destroyed object; then weak references are
    // set to null. A subclass's destructor may already have made the same call.
    stopNotifications();
    masterReference.clear();
}

void MidiLearner::stopNotifications()
{
    notifier->remove (*this);
}

void MidiLearner::applyMidiValue (float, double) {}
int MidiLearner::getMidiFeedbackValue() { return 0; }

void MidiLearner::showNotice (const juce::String& text)
{
    if (auto* show = noticeShower.get())
        show (text);
}

void MidiLearner::signalChange()
{
    if (AudioCallbackScope::canNotifyDirectly())
        sendChangeMessage();
    else
        requestDelivery (pendingChangeMessage);
}

void MidiLearner::deliverPendingNotifications (juce::uint32 flags)
{
    if ((flags & pendingLearnedEntry) != 0)
        takeOverLearnedEntry();

    if ((flags & pendingChangeMessage) != 0)
        sendChangeMessage();
}

//==============================================================================
void MidiLearner::processMidi (const juce::MidiBuffer& in, const juce::String& deviceName, float currentValue)
{
    // Fine events build on this value, so each block starts from the parameter's current one.
    lastValue = currentValue;

    if (! learning.load() && numEntries.load() == 0)
        return;

    const juce::SpinLock::ScopedTryLockType tryLock (mapLock);

    if (! tryLock.isLocked())
        return;   // the message thread is changing the map right now: skip this block

    for (const auto metadata : in)
    {
        // Note and controller messages have three bytes, which a MidiMessage holds without heap
        // memory. Longer ones, such as system exclusive, would make the constructor below
        // allocate.
        if (metadata.numBytes != 3)
            continue;

        const auto status = metadata.data[0];

        if (! MidiMapEntry::isNoteStatus (status) && ! MidiMapEntry::isControllerStatus (status))
            continue;

        const juce::MidiMessage event (metadata.data, metadata.numBytes, metadata.samplePosition);

        if (learning.load())
        {
            // One event ends learning, even if the slot still holds an entry waiting to be taken
            // over; in that case nothing new is learned.
            learning.store (false);

            if (! learnedSlotFull)
            {
                learnedSlot.device = deviceName;
                learnedSlot.message = event;
                learnedSlot.deviceMode = 0;
                learnedSlot.learnedValue = MidiMapEntry::learnedValueOf (event);
                // -1 means nothing received yet, so a newly learned key does not count as held
                // until its next event.
                learnedSlot.lastReceivedValue = -1.0f;
                learnedSlot.fine = false;
                learnedSlotFull = true;
                // Counting the entry now lets the next block pass the early return above and match
                // it while it is still in the slot.
                numEntries.fetch_add (1);
                requestDelivery (pendingLearnedEntry);
            }
            continue;   // the learned event itself is not applied
        }

        if (findAndStoreLocked (event, deviceName, false))
        {
            const auto v = midiMessageToValue (event);
            // A fine event later in this block then refines the new coarse value.
            lastValue = v;
            applyMidiValue (v, metadata.samplePosition);
        }
        else if (findAndStoreLocked (event, deviceName, true))
        {
            const auto v = midiMessageToValue (event);
            // A fine event moves only within the current coarse step. With lastValue 0.5 the fmod
            // part is about 0.0039, which leaves 0.4961; a v of 0.25 adds about 0.0020 and gives
            // 0.4980.
            applyMidiValue (lastValue - std::fmod (lastValue, coarseStep) + v * coarseStep, metadata.samplePosition);
        }
    }
}

bool MidiLearner::findAndStore (const juce::MidiMessage& message, const juce::String& deviceName, bool includeFine)
{
    // This waits for the lock, whereas processMidi only tries it. A juce::SpinLock is not
    // re-entrant, so code already holding mapLock must call findAndStoreLocked instead.
    const juce::SpinLock::ScopedLockType sl (mapLock);
    return findAndStoreLocked (message, deviceName, includeFine);
}

bool MidiLearner::findAndStoreLocked (const juce::MidiMessage& message, const juce::String& deviceName, bool includeFine) noexcept
{
    auto fits = [&] (const MidiMapEntry& e)
    {
        // includeFine admits fine entries in addition to the others, and an empty device name
        // matches entries of every device.
        return (includeFine || ! e.fine)
            && (deviceName.isEmpty() || deviceName == e.device)
            && e.canMatch()
            && MidiMapEntry::isSameMessage (e.message, message);
    };

    MidiMapEntry* found = nullptr;

    for (auto* e : map)
    {
        if (fits (*e))
        {
            found = e;
            break;
        }
    }

    // The slot comes last, so an older entry that fits takes precedence over the one just learned.
    if (found == nullptr && learnedSlotFull && fits (learnedSlot))
        found = &learnedSlot;

    if (found == nullptr)
        return false;

    found->lastReceivedValue = midiMessageToValue (message);
    updateHeldLocked();
    return true;
}

void MidiLearner::updateHeldLocked() noexcept
{
    // The state is worked out afresh from all entries, because one released key says nothing about
    // the others: with values 1.0 and 0.0 the result stays true. The caller must hold mapLock.
    bool anyHeld = learnedSlotFull && learnedSlot.lastReceivedValue == 1.0f;

    for (auto* e : map)
        anyHeld = anyHeld || e->lastReceivedValue == 1.0f;

    held.store (anyHeld);
}

//==============================================================================
void MidiLearner::takeOverLearnedEntry()
{
    // The local copy lets the tree update, the change message and the notice run after the lock is
    // released.
    MidiMapEntry entry;
    {
        const juce::SpinLock::ScopedLockType sl (mapLock);

        // clearMap may have emptied the slot between the request and this delivery.
        if (! learnedSlotFull)
            return;

        entry = learnedSlot;
        // processMidi has already counted this entry; appendEntry would count it twice.
        map.add (new MidiMapEntry (learnedSlot));
        learnedSlot.device = {};   // the audio thread never drops the last reference to a text
        learnedSlotFull = false;
    }

    storeEntryInTree (entry);
    sendChangeMessage();
    showNotice ("Mapped " + entry.device + entry.message.getDescription());
}

void MidiLearner::startLearning()
{
    learning.store (true);
    showNotice (" Waiting for Midi ");
    signalChange();
}

juce::ValueTree MidiLearner::getStoredMap()
{
    // Missing levels are created on the way. The path uses the identifier at the time of the call,
    // so a later change of identifier leads to a different child.
    return settings.getOrCreateChildWithName (identifier, nullptr)
                   .getOrCreateChildWithName (midiMapType, nullptr);
}

void MidiLearner::clearMap()
{
    {
        // Map, slot and count are reset under one lock, so processMidi cannot match against a
        // half-cleared map.
        const juce::SpinLock::ScopedLockType sl (mapLock);
        map.clear();
        learnedSlotFull = false;
        learnedSlot.device = {};
        numEntries.store (0);
        held.store (false);
    }

    getStoredMap().removeAllChildren (nullptr);
    learning.store (false);
}

void MidiLearner::appendEntry (const MidiMapEntry& entry)
{
    // The copy is allocated before the lock is taken, to keep the locked part short.
    auto* copy = new MidiMapEntry (entry);
    const juce::SpinLock::ScopedLockType sl (mapLock);
    map.add (copy);
    numEntries.fetch_add (1);
}

void MidiLearner::storeEntryInTree (const MidiMapEntry& entry)
{
    // Index 0 puts the newest entry first in the tree, whereas the map appends it at the end.
    getStoredMap().addChild (entry.toTree(), 0, nullptr);
}

void MidiLearner::saveMap (const MidiMapEntry& entry)
{
    appendEntry (entry);
    learning.store (false);
    storeEntryInTree (entry);
    signalChange();
}

void MidiLearner::loadMap (juce::ValueTree tree)
{
    const auto id = identifier.toString();

    // An unsuitable identifier ends the load before the caller's tree is adopted, so the old
    // settings stay in use.
    if (id.isEmpty() || ! id.containsOnly (loadableIdentifierChars))
        return;

    settings = tree;
    auto stored = getStoredMap();

    juce::OwnedArray<MidiMapEntry> loaded;
    {
        // Entries already in the map stay, and loading the same tree twice adds nothing the second
        // time. getEntries takes mapLock itself, so the lock must not be held here.
        const auto existing = getEntries();

        auto isDuplicate = [] (const MidiMapEntry& candidate, const MidiMapEntry& e)
        {
            // An earlier entry without a device covers every device, but not the reverse: a
            // candidate without a device is still added beside an entry for a named one.
            return MidiMapEntry::isSameMessage (e.message, candidate.message)
                && (e.device.isEmpty() || e.device == candidate.device);
        };

        for (const auto& child : stored)
        {
            auto entry = MidiMapEntry::fromTree (child);

            bool duplicate = false;
            for (const auto& e : existing)
                duplicate = duplicate || isDuplicate (entry, e);
            for (auto* e : loaded)
                duplicate = duplicate || isDuplicate (entry, *e);

            if (duplicate)
                break;   // a repeated entry ends the load; what came before it stays

            loaded.add (new MidiMapEntry (entry));
        }
    }

    const juce::SpinLock::ScopedLockType sl (mapLock);

    // Ownership passes to the map from the front, which keeps the stored order.
    while (! loaded.isEmpty())
    {
        map.add (loaded.removeAndReturn (0));
        numEntries.fetch_add (1);
    }
}

void MidiLearner::setFine (const juce::MidiMessage& message, bool fine)
{
    if (message.getRawDataSize() < 2)
        return;

    const auto givenStatus = message.getRawData()[0];
    const int givenNumber = message.getRawData()[1];
    juce::Array<std::pair<bool, int>> changed;   // (is controller, number)

    {
        const juce::SpinLock::ScopedLockType sl (mapLock);

        auto apply = [&] (MidiMapEntry& e)
        {
            const auto status = e.getStatus();
            const bool controller = MidiMapEntry::isControllerStatus (status) && MidiMapEntry::isControllerStatus (givenStatus);
            const bool note = MidiMapEntry::isNoteStatus (status) && MidiMapEntry::isNoteStatus (givenStatus);

            // Kind and number decide the match; the device is not compared.
            if ((controller || note) && e.getNumber() == givenNumber)
            {
                e.fine = fine;
                changed.add ({ controller, givenNumber });
            }
        };

        for (auto* e : map)
            apply (*e);

        // An entry still in the slot has no stored child yet; takeOverLearnedEntry writes one
        // later from the flagged slot.
        if (learnedSlotFull)
            apply (learnedSlot);
    }

    auto stored = getStoredMap();

    for (const auto& c : changed)
    {
        const juce::Identifier key (c.first ? "controllerNumber" : "number");

        for (auto child : stored)
        {
            if (child.hasProperty (key) && (int) child.getProperty (key) == c.second)
            {
                child.setProperty ("fine", fine, nullptr);
                break;
            }
        }
    }
}

juce::Array<MidiMapEntry> MidiLearner::getEntries() const
{
    juce::Array<MidiMapEntry> copy;
    // Storage is reserved before locking, so that copying the entries need not normally allocate
    // while the audio thread may be trying the lock.
    copy.ensureStorageAllocated (numEntries.load() + 1);

    const juce::SpinLock::ScopedLockType sl (mapLock);

    for (auto* e : map)
        copy.add (*e);

    if (learnedSlotFull)
        copy.add (learnedSlot);

    return copy;
}

//==============================================================================
juce::String MidiLearner::getDisplayName() const
{
    return displayName.isEmpty() ? juce::String ("none") : displayName;
}

void MidiLearner::setDisplayName (const juce::String& name)
{
    displayName = name;

    static const juce::Identifier noIdentifier ("none");

    // The first usable name also becomes the identifier. After that, new names leave it alone, so
    // the key of the saved state does not move.
    if (identifier == noIdentifier)
    {
        const auto filtered = sanitiseIdentifier (name);

        if (filtered.isNotEmpty())
            identifier = filtered;
    }
}

void MidiLearner::setIdentifier (const juce::String& text)
{
    const auto filtered = sanitiseIdentifier (text);

    if (filtered.isEmpty())
        return;

    // The identifier is set before the name, so setDisplayName normally finds one in place and
    // does not derive its own.
    identifier = filtered;

    if (displayName.isEmpty() || displayName == "none")
        setDisplayName (text);
}

//==============================================================================
MidiLearner::LearnClick MidiLearner::handleLearnClick (bool rightButtonDown)
{
    // While learning is armed, a click with either button arms it again and never opens the menu.
    if (isLearning())
    {
        startLearning();
        return LearnClick::learningAgain;
    }

    return rightButtonDown ? LearnClick::showMenu : LearnClick::notConsumed;
}

ParameterMenuModel MidiLearner::getLearnMenuItems (bool forButtonMenu) const
{
    ParameterMenuModel items;
    items.add (ParameterMenuItem::plain (addTriggerItemId, "Add Midi Trigger"));
    items.add (ParameterMenuItem::plain (clearShortcutsItemId, "Clear Shortcuts"));

    const auto entries = getEntries();

    if (! entries.isEmpty())
    {
        items.add (ParameterMenuItem::header ("Mapped:"));

        for (int i = entries.size(); --i >= 0;)
        {
            // The id carries the entry's index in the map: three entries appear as 70002, 70001
            // and 70000.
            auto item = ParameterMenuItem::plain (mappedEntryItemIdBase + i, entries.getReference (i).message.getDescription());

            if (forButtonMenu)
                item.colour = mappedEntryColour;

            items.add (item);
        }
    }

    return items;
}

bool MidiLearner::handleLearnMenuResult (int itemId)
{
    if (itemId == addTriggerItemId)
    {
        startLearning();
        return true;
    }

    if (itemId == clearShortcutsItemId)
    {
        clearMap();
        return true;
    }

    // Ids from 70000 to 79999 are reported as handled although they trigger nothing, so the caller
    // does not treat them as its own.
    return itemId >= mappedEntryItemIdBase && itemId < mappedEntryItemIdBase + 10000;
}
