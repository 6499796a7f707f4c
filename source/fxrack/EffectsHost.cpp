/*
 * Runs a row of effect slots in series over each block, then blends the result with a copy of the
 * untouched input. Slots are appended while the message thread is held: a reference-counted list
 * owns them, and an array of atomic pointers with an atomic count shows them to the audio thread,
 * which reaches them through that pair alone. The prepared rate and block size sit in atomics, so
 * a slot added later starts from the same values. Loading first grows the row to the stored count,
 * then fills the slots.
 */
#include "fxrack/EffectsHost.h"

#include "core/MySharedData.h"
#include "core/processor/InternalPlugin.h"
#include "core/SharedConstants.h"

namespace
{
// Numbers the default chain names; atomic, so chains constructed on different threads still get
// different numbers.
std::atomic<int> chainCounter { 0 };

// False on a thread that is not a juce::Thread, where getCurrentThread returns null; loadState
// asks it before each slot it adds.
bool callingThreadShouldExit()
{
    auto* thread = juce::Thread::getCurrentThread();
    return thread != nullptr && thread->threadShouldExit();
}
} // namespace

void EffectsHost::installAsProcessorChain()
{
    EffectsChain::maker.install ([] (const juce::String& chainName, const juce::String& title) -> std::unique_ptr<EffectsChain>
    {
        auto chain = std::make_unique<EffectsHost>();
        chain->setName (chainName);
        chain->setDisplayName (title);

        while (chain->getNumSlots() < 4)
            chain->addSlot();

        return chain;
    });
}

// Null also for a chain that is of another type than EffectsHost.
EffectsHost* EffectsHost::of (const InternalPlugin& processor) noexcept
{
    return dynamic_cast<EffectsHost*> (processor.getEffectsChain());
}

EffectsHost::EffectsHost()
    : sharedData (getSharedData()),
      name ("Effect Host " + juce::String (++chainCounter)),
      fxMix ("FX Mix", juce::NormalisableRange<float> (0.0f, 1.0f)),
      fxEnable ("FX Enable", unitSnapRange)
{
    fxMix.setDisplayName ("Master FX Mix");
    fxMix.setRange (0.0f, 100.0f);
    fxMix.setUnits ("%");
    fxMix.setDefaultValue (1.0f, true);
    // The value object works in percent, while process reads the normalised 0 to 1 form as its
    // gain.
    fxMix.getValueObject()->setValue (100.0f);

    fxEnable.setDisplayName ("FX Enable");
    fxEnable.getValueObject()->setIntegerOnly (true);
    fxEnable.setDefaultValue (1.0f, true);
    fxEnable.getValueObject()->setValue (1.0f);
    fxEnable.setMidiMode (MidiParam::toggle);

    // A linear smoother starts at 0 by default; starting at 1 keeps the first block from fading in
    // from dry.
    mixRamp.setCurrentAndTargetValue (1.0f);
    slots.ensureStorageAllocated (maxSlots);

    addSlot();
}

// The weak references are cleared first, so whoever follows the chain reads null from here on. The
// count drops to 0 before the pointers go, which makes slotAt refuse an index before its slot
// disappears. The listeners are removed because a slot is reference-counted and can outlive the
// chain in a Slot::Ptr.
EffectsHost::~EffectsHost()
{
    masterReference.clear();

    numSlots.store (0, std::memory_order_release);

    for (auto& slot : audioSlots)
        slot.store (nullptr);

    for (auto* slot : slots)
        slot->removeChangeListener (this);

    while (! slots.isEmpty())
        slots.removeLast();
}

void EffectsHost::setName (const juce::String& newName)
{
    name = newName;

    for (auto* slot : slots)
        slot->setHostName (newName);
}

//==============================================================================
void EffectsHost::addSlot()
{
    const juce::MessageManagerLock mml (juce::Thread::getCurrentThread());

    if (! mml.lockWasGained())
        return;

    // Read after the lock is gained, so two threads adding at once cannot claim the same index.
    const auto count = getNumSlots();

    if (count >= maxSlots)
        return;

    auto* slot = new PluginReferencer (this, count + 1);
    slot->setHostName (getName());
    // This snapshot is compared again once the slot is published, to notice a prepare that ran in
    // between.
    const auto rate = preparedRate.load();
    const auto blockSize = preparedBlockSize.load();

    // A rate of 0 means the chain has not been prepared yet; the slot then waits for prepare.
    if (rate > 0.0)
        slot->getEffect().prepare (rate, blockSize);

    // The list takes ownership, then the pointer is stored, and the count rises last. With three
    // slots the pointer goes to index 3 before the count becomes 4, so a reader that sees 4 finds
    // a valid pointer there.
    slots.add (slot);
    audioSlots[(size_t) count].store (slot);
    numSlots.store (count + 1);

    // A prepare that ran meanwhile may not have seen the new slot: it takes the newest values.
    if (preparedRate.load() != rate || preparedBlockSize.load() != blockSize)
        slot->getEffect().prepare (preparedRate.load(), preparedBlockSize.load());

    slot->addChangeListener (this);
    sendChangeMessage();
}

// The raw pointer stays valid for the life of the chain, since slots are released in the
// destructor and nowhere else.
PluginReferencer* EffectsHost::slotAt (int index) const noexcept
{
    if (! juce::isPositiveAndBelow (index, getNumSlots()))
        return nullptr;

    return audioSlots[(size_t) index].load (std::memory_order_acquire);
}

EffectsHost::Slot::Ptr EffectsHost::getSlot (int index)
{
    if (! juce::isPositiveAndBelow (index, maxSlots))
        return nullptr;

    // Asking a one-slot chain for index 5 adds five slots. An unchanged count means addSlot
    // refused, and stopping there keeps the loop from running forever.
    while (getNumSlots() <= index)
    {
        const auto before = getNumSlots();
        addSlot();

        if (getNumSlots() == before)
            return nullptr;
    }

    return slotAt (index);
}

juce::AudioProcessor* EffectsHost::getEffectProcessor (int slotIndex) const
{
    if (auto* slot = slotAt (slotIndex))
        return slot->getProcessor();

    return nullptr;
}

bool EffectsHost::slotLinksParameter (int slotIndex, const MidiParam* param) const
{
    if (auto* slot = slotAt (slotIndex))
        return slot->linksParameter (param);

    return false;
}

bool EffectsHost::insertEffect (std::unique_ptr<juce::PluginDescription> description)
{
    if (description == nullptr)
        return false;

    for (int i = 0; i < getNumSlots(); ++i)
    {
        if (auto* slot = slotAt (i); slot != nullptr && slot->getProcessor() == nullptr)
        {
            slot->setDescription (*description, false);
            return true;
        }
    }

    const auto before = getNumSlots();
    // The count before the call is also the index of the slot that a successful call appends.
    addSlot();

    if (getNumSlots() > before)
    {
        slotAt (before)->setDescription (*description, false);
        return true;
    }

    // A slot that could not be added for want of the lock fails without a message; only a full
    // chain is reported.
    if (before >= maxSlots)
        showMessageWindow (chainFullMessage);

    return false;
}

//==============================================================================
MidiParam* EffectsHost::getParam (int index) const
{
    // Indices below 2000 are the chain's own parameters. Above that, 2103 gives 103 / 50 = slot
    // index 2 and 103 % 50 = parameter 3.
    if (index < slotParamBase)
        return ObjectWithParamArray::getParam (index);

    if (auto* slot = slotAt ((index - slotParamBase) / slotParamStride))
        return slot->getEffect().getParam ((index - slotParamBase) % slotParamStride);

    return nullptr;
}

juce::String EffectsHost::getParamName (int index) const
{
    if (index < slotParamBase)
        return ObjectWithParamArray::getParamName (index);

    auto* slot = slotAt ((index - slotParamBase) / slotParamStride);

    if (slot == nullptr)
        return {};

    // An existing slot without an effect answers with this fixed text, whereas a slot that does
    // not exist gives an empty name.
    if (slot->getProcessor() == nullptr)
        return "hmmm";

    if (auto* param = slot->getEffect().getParam ((index - slotParamBase) % slotParamStride))
        return param->getName (10);

    return {};
}

//==============================================================================
void EffectsHost::setPlayHead (juce::AudioPlayHead* playHead)
{
    // Reaches the effects held right now; one put in later gets the shared play head from
    // PluginEffect.
    for (int i = 0; i < getNumSlots(); ++i)
        if (auto* processor = getEffectProcessor (i))
            processor->setPlayHead (playHead);
}

void EffectsHost::prepare (double sampleRate, int blockSize)
{
    // Stored before the loop, so an addSlot running at the same time sees the new values in its
    // second check even if the loop misses its slot.
    preparedRate = sampleRate;
    preparedBlockSize = blockSize;

    for (int i = 0; i < getNumSlots(); ++i)
        slotAt (i)->getEffect().prepare (sampleRate, blockSize);

    // At 48 kHz the ramp lasts 2400 samples. The reset also jumps to the current target, ending a
    // fade in progress.
    mixRamp.reset (sampleRate, 0.05);

    if (dryBuffer.getNumChannels() != 2 || dryBuffer.getNumSamples() != blockSize)
        dryBuffer.setSize (2, juce::jmax (0, blockSize));

    dryBuffer.clear();
}

void EffectsHost::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const auto enabled = fxEnable.getValueObject()->getValue() != 0.0f;

    // A chain that is switched off keeps running its slots until the fade has reached 0; after
    // that, audio and MIDI pass untouched.
    if (! enabled && mixRamp.getCurrentValue() == 0.0f)
        return;

    const auto n = buffer.getNumSamples();
    const auto channels = buffer.getNumChannels();

    if (n == 0)
        return;

    // Covers a block that is longer, or has more channels, than prepare allowed for.
    if (dryBuffer.getNumChannels() < channels || dryBuffer.getNumSamples() < n)
        dryBuffer.setSize (juce::jmax (channels, dryBuffer.getNumChannels()), juce::jmax (n, dryBuffer.getNumSamples()),
                           false, false, true);

    for (int ch = 0; ch < channels; ++ch)
        dryBuffer.copyFrom (ch, 0, buffer, ch, 0, n);

    for (int i = 0; i < getNumSlots(); ++i)
        if (auto* slot = slotAt (i))
            slot->getEffect().process (buffer, midi);

    const auto target = enabled ? juce::jlimit (0.0f, 1.0f, fxMix.getNormalisedValue()) : 0.0f;
    const auto g0 = mixRamp.getCurrentValue();
    // Setting the same target again leaves a running ramp alone. Switching off at 48 kHz with
    // 512-sample blocks takes the gain from 1 to about 0.79 in the first block, and the next block
    // starts from there.
    mixRamp.setTargetValue (target);
    mixRamp.skip (n);
    const auto g1 = mixRamp.getCurrentValue();
    const auto constant = juce::approximatelyEqual (g0, g1);

    for (int ch = 0; ch < channels; ++ch)
    {
        if (! buffer.hasBeenCleared())
        {
            if (constant)
                buffer.applyGain (ch, 0, n, g0);
            else
                buffer.applyGainRamp (ch, 0, n, g0, g1);
        }

        // Wet and dry weights add up to 1: a wet gain of 0.25 leaves 0.75 of the dry copy.
        if (constant)
            buffer.addFrom (ch, 0, dryBuffer, ch, 0, n, 1.0f - g0);
        else
            buffer.addFromWithRamp (ch, 0, dryBuffer.getReadPointer (ch), n, 1.0f - g0, 1.0f - g1);
    }
}

//==============================================================================
void EffectsHost::saveState (juce::ValueTree tree)
{
    // Removing the old child drops the entries of a longer chain saved into the same tree earlier.
    if (auto old = tree.getChildWithName ("effectsChain"); old.isValid())
        tree.removeChild (old, nullptr);

    auto chain = tree.getOrCreateChildWithName ("effectsChain", nullptr);
    chain.setProperty ("numOfEffects", getNumSlots(), nullptr);
    chain.setProperty ("fxMix", fxMix.getPlainValue(), nullptr);
    chain.setProperty ("fxEnable", fxEnable.getPlainValue(), nullptr);

    for (int i = 0; i < getNumSlots(); ++i)
        slotAt (i)->saveState (chain.getOrCreateChildWithName ("effect" + juce::String (i), nullptr));
}

void EffectsHost::loadState (juce::ValueTree tree)
{
    auto chain = tree.getOrCreateChildWithName ("effectsChain", nullptr);
    // A missing count reads as 1; a stored 0 becomes 1 and a stored 40 becomes 12.
    const auto count = juce::jlimit (1, maxSlots, chain.hasProperty ("numOfEffects") ? (int) chain.getProperty ("numOfEffects") : 1);

    while (getNumSlots() < count)
    {
        const auto before = getNumSlots();

        // Adding a slot can wait for the message thread, so a thread asked to stop leaves before
        // the next wait.
        if (callingThreadShouldExit())
            break;

        addSlot();

        if (getNumSlots() == before)
            break;
    }

    // With too few slots nothing is restored, rather than part of the chain; the slots already
    // added stay.
    if (getNumSlots() < count)
        return;

    if (chain.hasProperty ("fxMix"))
        fxMix.getValueObject()->setValue (juce::jlimit (0.0f, 100.0f, (float) chain.getProperty ("fxMix")));

    if (chain.hasProperty ("fxEnable"))
        fxEnable.getValueObject()->setValue ((float) chain.getProperty ("fxEnable") != 0.0f ? 1.0f : 0.0f);

    // Surplus slots are emptied, not removed, because the row never shrinks while the chain lives.
    for (int i = count; i < getNumSlots(); ++i)
        slotAt (i)->reset();

    // A slot without a stored entry gets a newly created empty one.
    for (int i = getNumSlots(); --i >= 0;)
        slotAt (i)->loadState (chain.getOrCreateChildWithName ("effect" + juce::String (i), nullptr));
}

void EffectsHost::changeListenerCallback (juce::ChangeBroadcaster*)
{
    sendChangeMessage();
}
