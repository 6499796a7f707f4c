#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "core/processor/EffectsChain.h"
#include "fxrack/PluginReferencer.h"
#include "params/MidiParam.h"
#include "params/ObjectWithParamArray.h"

#include <array>
#include <atomic>
#include <memory>

class InternalPlugin;
class MySharedData;

/**
    The effects chain of a processor: up to 12 effect slots run one after another on the block,
    then mixed with the dry block by "FX Mix" (0 while "FX Enable" is off) over a 50 ms ramp.

    MIDI runs through the chain in series like the audio: each slot that holds an effect replaces
    the MIDI with its effect's output, an empty slot passes it on, so an event leaves the chain once.

    The slot parameters are addressed as 2000 + 50 x slot index + parameter index. Storage for all
    12 slots is reserved up front, so appending a slot never moves what the audio thread reads.

    The chain runs at the rate and block size of its own prepare (its owner's), and hands them to
    every slot, also to slots added later; nothing here reads a process-wide rate.
*/
class EffectsHost : public EffectsChain,
                    public juce::ChangeListener,
                    public ObjectWithParamArray
{
public:
    using Slot = PluginReferencer;

    static constexpr int maxSlots = 12;
    static constexpr int slotParamBase = 2000;
    static constexpr int slotParamStride = 50;
    static constexpr int macrosPerSlot = PluginReferencer::numMacros;

    EffectsHost();
    ~EffectsHost() override;

    /** Installs the maker through which the processor base creates a top-level processor's chain. */
    static void installAsProcessorChain();
    /** The chain of a processor as the rack's type (null when it has none). */
    static EffectsHost* of (const InternalPlugin& processor) noexcept;

    void setName (const juce::String& newName);
    juce::String getName() const                        { return name.toString(); }
    juce::Value& getNameValue() noexcept                { return name; }
    void setDisplayName (const juce::String& title)     { displayName = title; }
    const juce::String& getDisplayName() const noexcept { return displayName; }

    /** Appends one empty slot while the message thread is blocked; adds nothing beyond 12 slots or
        when the calling thread is asked to exit before the lock is gained. */
    void addSlot();
    int getNumSlots() const noexcept                    { return numSlots.load (std::memory_order_acquire); }
    /** Slot i, adding slots until it exists; null for a negative index, one beyond 12 slots, or
        when a slot cannot be added. */
    Slot::Ptr getSlot (int index);
    juce::AudioProcessor* getEffectProcessor (int slotIndex) const override;
    bool slotLinksParameter (int slotIndex, const MidiParam* param) const override;
    /** Gives the first slot without an effect (or a new one) the description, switched off. A
        chain whose twelve slots all hold an effect refuses it and tells the user so (chainFullMessage).
        Returns whether a slot took the description. Message thread. */
    bool insertEffect (std::unique_ptr<juce::PluginDescription> description);
    static constexpr const char* chainFullMessage = "The effects chain is full.\nRemove an effect to make room for another.";

    MidiParam* getParam (int index) const override;
    juce::String getParamName (int index) const override;

    void setPlayHead (juce::AudioPlayHead* playHead) override;
    /** Prepares every slot (and through it the effect it holds) at the rate and block size, and
        remembers them for slots added later. Never on the audio thread. */
    void prepare (double sampleRate, int blockSize);
    double getPreparedSampleRate() const noexcept       { return preparedRate.load(); }
    int getPreparedBlockSize() const noexcept           { return preparedBlockSize.load(); }
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);

    void saveState (juce::ValueTree tree);
    void loadState (juce::ValueTree tree);

    MidiParam& getMixParam() noexcept                   { return fxMix; }
    MidiParam& getEnableParam() noexcept                { return fxEnable; }
    /** The chain's current wet gain (for tests and meters). */
    float getCurrentWetGain() const noexcept            { return mixRamp.getCurrentValue(); }

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

private:
    PluginReferencer* slotAt (int index) const noexcept;

    std::shared_ptr<MySharedData> sharedData;
    juce::Value name;
    MidiParam fxMix, fxEnable;
    juce::LinearSmoothedValue<float> mixRamp;
    juce::AudioBuffer<float> dryBuffer;
    juce::String displayName;

    juce::ReferenceCountedArray<PluginReferencer> slots;
    std::array<std::atomic<PluginReferencer*>, maxSlots> audioSlots {};
    std::atomic<int> numSlots { 0 };
    std::atomic<double> preparedRate { 0.0 };
    std::atomic<int> preparedBlockSize { 0 };

    JUCE_DECLARE_WEAK_REFERENCEABLE (EffectsHost)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EffectsHost)
};
