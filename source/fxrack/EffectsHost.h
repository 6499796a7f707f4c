#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "params/MidiParam.h"
#include "params/ObjectWithParamArray.h"

/** The effects chain of a processor: an ordered list of up to 12 reference-counted slots, each of
    which may hold an effect processor, mixed with the dry signal by "FX Mix" (0 while "FX Enable"
    is off) over a 50 ms ramp. Parameters of the slots are addressed as 2000 + 50 x slot + index. */
class EffectsHost : public juce::ChangeBroadcaster,
                    public ObjectWithParamArray
{
public:
    static constexpr int maxSlots = 12;
    static constexpr int slotParamBase = 2000;
    static constexpr int slotParamStride = 50;
    static constexpr int macrosPerSlot = 10;

    /** One slot of the chain: its effect processor (none while empty), its ten macro parameters
        "FX<slot>.<index>" and the processor parameters it links to its effect. */
    class Slot : public juce::ReferenceCountedObject,
                 public ObjectWithParamArray
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<Slot>;

        explicit Slot (int number);
        ~Slot() override;

        int getNumber() const noexcept { return number; }
        const juce::String& getHostName() const noexcept { return hostName; }
        void setHostName (const juce::String& name) { hostName = name; }

        juce::AudioProcessor* getProcessor() const noexcept { return processor.get(); }
        /** Puts a processor into the slot (replacing and deleting the previous one). */
        void setProcessor (std::unique_ptr<juce::AudioProcessor> newProcessor);

        /** Processor parameters linked to this slot's effect. */
        void addLinkedParameter (MidiParam* param) { linkedParams.addIfNotAlreadyThere (param); }
        bool linksParameter (const MidiParam* param) const { return linkedParams.contains (const_cast<MidiParam*> (param)); }

        juce::CriticalSection& getLock() noexcept { return slotLock; }

    private:
        int number;
        juce::String hostName;
        std::unique_ptr<juce::AudioProcessor> processor;
        juce::Array<MidiParam*> linkedParams;
        juce::CriticalSection slotLock;
    };

    EffectsHost();
    ~EffectsHost() override;

    void setName (const juce::String& newName);
    const juce::String& getName() const noexcept { return name; }
    void setDisplayName (const juce::String& title) { displayName = title; }
    const juce::String& getDisplayName() const noexcept { return displayName; }

    /** Appends one empty slot (under the message-manager lock); nothing beyond 12 slots. */
    void addSlot();
    int getNumSlots() const noexcept { return slots.size(); }
    /** Slot i, adding slots until it exists (null for an index outside 0..11). */
    Slot::Ptr getSlot (int index);
    /** The processor held by slot i, or null. */
    juce::AudioProcessor* getEffectProcessor (int slotIndex) const;
    /** Whether slot i links the given processor parameter to its effect. */
    bool slotLinksParameter (int slotIndex, const MidiParam* param) const;

    MidiParam* getParam (int index) const override;
    juce::String getParamName (int index) const override;

    void setPlayHead (juce::AudioPlayHead* playHead);
    void prepare (double sampleRate, int blockSize);
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);

    void saveState (juce::ValueTree tree) const;
    void loadState (const juce::ValueTree& tree);

    MidiParam& getMixParam() noexcept { return *fxMix; }
    MidiParam& getEnableParam() noexcept { return *fxEnable; }

private:
    void setNumSlots (int count);

    juce::String name, displayName;
    juce::ReferenceCountedArray<Slot> slots;
    MidiParam* fxMix = nullptr;
    MidiParam* fxEnable = nullptr;

    juce::AudioBuffer<float> dryBuffer;
    juce::LinearSmoothedValue<float> wetRamp;
    juce::MidiBuffer slotMidi;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EffectsHost)
};
