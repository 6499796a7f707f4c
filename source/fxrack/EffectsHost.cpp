#include "fxrack/EffectsHost.h"

EffectsHost::Slot::Slot (int n) : number (n)
{
    for (int i = 0; i < macrosPerSlot; ++i)
        getOrCreateParam (i)->setDisplayName ("FX" + juce::String (number) + "." + juce::String (i));
}

EffectsHost::Slot::~Slot() = default;

void EffectsHost::Slot::setProcessor (std::unique_ptr<juce::AudioProcessor> newProcessor)
{
    std::unique_ptr<juce::AudioProcessor> old;

    {
        const juce::ScopedLock sl (slotLock);
        old = std::move (processor);
        processor = std::move (newProcessor);
    }

    if (processor == nullptr)
        linkedParams.clear();
}

//==============================================================================
EffectsHost::EffectsHost()
{
    fxMix = getOrCreateParam (0);
    fxMix->setDisplayName ("Master FX Mix");
    fxMix->setRange (0.0f, 100.0f);
    fxMix->setUnits ("%");
    fxMix->getValueObject()->setValue (100.0f);
    fxMix->setDefaultValue (1.0f, true);

    fxEnable = getOrCreateParam (1);
    fxEnable->setDisplayName ("FX Enable");
    fxEnable->getValueObject()->setValue (1.0f);
    fxEnable->setDefaultValue (1.0f, true);
    fxEnable->setMidiMode (MidiParam::toggle);
}

EffectsHost::~EffectsHost() = default;

void EffectsHost::setName (const juce::String& newName)
{
    name = newName;

    for (auto* slot : slots)
        slot->setHostName (name);
}

void EffectsHost::addSlot()
{
    const juce::MessageManagerLock mml;

    if (slots.size() >= maxSlots)
        return;

    auto* slot = new Slot (slots.size() + 1);
    slot->setHostName (name);
    slots.add (slot);
}

void EffectsHost::setNumSlots (int count)
{
    count = juce::jlimit (1, maxSlots, count);

    while (slots.size() < count)
        addSlot();

    const juce::MessageManagerLock mml;

    while (slots.size() > count)
        slots.removeLast();
}

EffectsHost::Slot::Ptr EffectsHost::getSlot (int index)
{
    if (! juce::isPositiveAndBelow (index, maxSlots))
        return nullptr;

    while (slots.size() <= index)
        addSlot();

    return slots[index];
}

juce::AudioProcessor* EffectsHost::getEffectProcessor (int slotIndex) const
{
    if (auto* slot = slots[slotIndex].get())
        return slot->getProcessor();

    return nullptr;
}

bool EffectsHost::slotLinksParameter (int slotIndex, const MidiParam* param) const
{
    if (auto* slot = slots[slotIndex].get())
        return slot->linksParameter (param);

    return false;
}

MidiParam* EffectsHost::getParam (int index) const
{
    if (index < slotParamBase)
        return ObjectWithParamArray::getParam (index);

    const auto slotIndex = (index - slotParamBase) / slotParamStride;
    const auto paramIndex = (index - slotParamBase) % slotParamStride;

    if (auto* slot = slots[slotIndex].get())
        return slot->getParam (paramIndex);

    return nullptr;
}

juce::String EffectsHost::getParamName (int index) const
{
    if (auto* param = getParam (index))
        return param->getName (32);

    return {};
}

void EffectsHost::setPlayHead (juce::AudioPlayHead* playHead)
{
    for (auto* slot : slots)
        if (auto* p = slot->getProcessor())
            p->setPlayHead (playHead);
}

void EffectsHost::prepare (double sampleRate, int blockSize)
{
    for (auto* slot : slots)
    {
        const juce::ScopedLock sl (slot->getLock());

        if (auto* p = slot->getProcessor())
            p->prepareToPlay (sampleRate, blockSize);
    }

    wetRamp.reset (sampleRate, 0.05);
    dryBuffer.setSize (2, 2 * juce::jmax (1, blockSize));
    slotMidi.ensureSize (16384);
}

void EffectsHost::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const auto n = buffer.getNumSamples();
    const auto canMix = buffer.getNumChannels() <= dryBuffer.getNumChannels() && n <= dryBuffer.getNumSamples();

    if (canMix)
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            dryBuffer.copyFrom (ch, 0, buffer, ch, 0, n);

    for (auto* slot : slots)
    {
        const juce::ScopedTryLock sl (slot->getLock());

        if (sl.isLocked())
        {
            if (auto* p = slot->getProcessor())
            {
                slotMidi.clear();
                slotMidi.addEvents (midi, 0, n, 0);
                p->processBlock (buffer, slotMidi);
                midi.addEvents (slotMidi, 0, n, 0);
            }
        }
    }

    const auto target = fxEnable->getPlainValue() != 0.0f ? fxMix->getNormalisedValue() : 0.0f;
    wetRamp.setTargetValue (target);

    if (! canMix)
        return;

    for (int i = 0; i < n; ++i)
    {
        const auto wet = wetRamp.getNextValue();

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            auto* out = buffer.getWritePointer (ch);
            out[i] = out[i] * wet + dryBuffer.getSample (ch, i) * (1.0f - wet);
        }
    }
}

void EffectsHost::saveState (juce::ValueTree tree) const
{
    auto chain = tree.getOrCreateChildWithName ("effectsChain", nullptr);
    chain.removeAllChildren (nullptr);
    chain.setProperty ("numOfEffects", slots.size(), nullptr);

    for (auto* slot : slots)
    {
        juce::ValueTree child ("slot");
        child.setProperty ("number", slot->getNumber(), nullptr);

        if (auto* p = slot->getProcessor())
            child.setProperty ("effect", p->getName(), nullptr);

        chain.appendChild (child, nullptr);
    }
}

void EffectsHost::loadState (const juce::ValueTree& tree)
{
    const auto chain = tree.getChildWithName ("effectsChain");

    if (! chain.isValid())
        return;

    setNumSlots ((int) chain.getProperty ("numOfEffects", 4));
    sendChangeMessage();
}
