#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "core/UpperLayerHook.h"
#include "core/processor/AudioNode.h"
#include "params/MidiParam.h"
#include "params/ObjectWithParamArray.h"

#include <atomic>
#include <memory>
#include <vector>

class EffectsHost;
class InternalPlugin;

/**
    The holder of one effect slot's effect: a built-in effect or an external VST3 plug-in. It runs
    the effect on a copy of the chain's block and crossfades the result with the dry block by its
    "Mix" (ramped over 1000 samples, 0 while "enabled" is off), follows "Live" mode, mirrors the
    effect's parameters in its parameter array and saves the effect's state as hex text.

    Rate and block size: the slot runs its effect at the rate and block size its chain's prepare
    gave it (prepare); an effect taken later is prepared with the slot's last prepared values, and
    one taken before the slot was ever prepared waits for that first prepare.

    Values: a built-in effect shares value objects with the slot's parameters and reads them at the
    start of its blocks. For an external plug-in the audio thread hands every slot parameter that
    moved since the last block to the plug-in's parameter at the start of the block (a lock-free
    write in the framework's plug-in wrapper); the message thread does the same when it hears of a
    change, so a plug-in that is not running still follows its macros.

    Locks: the slot lock guards the held processor. The audio thread only ever tries it (a block
    that finds it busy passes dry); the message thread holds it, then the held processor's
    callback lock, while it swaps, releases or relinks the effect.
*/
class PluginEffect : public juce::AudioProcessorListener,
                     public juce::ReferenceCountedObject,
                     public AudioNode,
                     public juce::ChangeBroadcaster,
                     public ObjectWithParamArray,
                     public juce::ChangeListener
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<PluginEffect>;

    static constexpr int numListParams = 10;
    static constexpr int mixRampSamples = 1000;

    explicit PluginEffect (EffectsHost* owner);
    ~PluginEffect() override;

    //==============================================================================
    /** Stores the rate and largest block size the slot runs at, sizes its own buffers and prepares
        the held effect with them. Called by the chain's prepare, never on the audio thread. */
    void prepare (double sampleRate, int blockSize);
    /** The rate of the slot's last prepare (0 before the first). */
    double getPreparedSampleRate() const noexcept { return preparedRate.load(); }
    /** The largest block size of the slot's last prepare (0 before the first). */
    int getPreparedBlockSize() const noexcept     { return preparedBlockSize.load(); }

    /** Runs the held effect on the block; the MIDI buffer is replaced by the effect's MIDI output.
        With no effect held (or while the slot is being swapped) audio and MIDI pass unchanged. */
    void process (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi);

    /** Takes a built-in effect (null releases the held one). */
    void setInternalEffect (std::unique_ptr<InternalPlugin> effect);
    /** Loads the external plug-in named by the stored identifier from the known-plug-in list. */
    void loadExternalPlugin();
    /** Takes a plug-in instance that is already created (it is prepared and linked here). */
    void setExternalInstance (std::unique_ptr<juce::AudioPluginInstance> instance);
    void releaseProcessor();
    void relinkParameters();

    void saveState (juce::ValueTree tree);
    void loadState (juce::ValueTree tree);

    // The pending state is handed over from a processor's state thread while a chain loads.
    void setPendingState (juce::ValueTree tree)   { const juce::ScopedLock pl (pendingLock); pendingState = tree; }
    juce::ValueTree getPendingState() const       { const juce::ScopedLock pl (pendingLock); return pendingState; }
    void clearPendingState()                      { const juce::ScopedLock pl (pendingLock); pendingState = juce::ValueTree(); }

    juce::PluginDescription getDescription() const;
    bool isNative() const noexcept                { return heldIsNative.load(); }
    bool hasProcessor() const noexcept            { return processor != nullptr; }
    juce::AudioPluginInstance* getProcessor() const noexcept { return processor.get(); }
    /** The held processor as a built-in effect (null for an external plug-in or nothing). */
    InternalPlugin* getInternalEffect() const noexcept;

    void setIdentifier (const juce::String& id)   { identifier = id; }
    const juce::String& getIdentifier() const noexcept { return identifier; }

    void setLive (bool on);

    /** While one of these lives, processors let go by the slot are kept and deleted only when the
        last hold ends, so a caller can release locks that belong to the old processor first. */
    class RetirementHold
    {
    public:
        explicit RetirementHold (PluginEffect& e) : effect (e) { ++effect.retirementHolds; }
        ~RetirementHold()
        {
            if (--effect.retirementHolds == 0)
                effect.deleteRetiredProcessors();
        }

    private:
        PluginEffect& effect;
        JUCE_DECLARE_NON_COPYABLE (RetirementHold)
    };

    MidiParam& getEnabledParam() noexcept         { return enabledParam; }
    MidiParam& getMixParam() noexcept             { return mixParam; }
    MidiParam& getLiveParam() noexcept            { return liveParam; }
    juce::CriticalSection& getSlotLock() noexcept { return slotLock; }
    EffectsHost* getOwner() const noexcept        { return owner; }

    ParameterValueObject* getParamValueObject (int index) const override;

    //==============================================================================
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void audioProcessorParameterChanged (juce::AudioProcessor* source, int index, float value) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override { sendChangeMessage(); }

    /** The framework's alert box with the message: how a load error is shown by default. */
    static void showLoadErrorAlert (const juce::String& message);
    /** Shows why a plug-in could not be loaded (message thread); tests replace it. */
    static inline UpperLayerHook<void (const juce::String& message)> loadErrorReporter { showLoadErrorAlert };

private:
    void configureOwnParameters();
    /** Takes the new processor; the slot lock is held by the caller. */
    void holdProcessorLocked (std::unique_ptr<juce::AudioPluginInstance> newProcessor, bool native);
    /** Lets go of the held processor; the slot lock is held by the caller. */
    void releaseProcessorLocked();
    void relinkParametersLocked();
    void relinkExternalParameter (int index, juce::AudioProcessorParameter& source);
    void listenToListParam (MidiParam* param);
    void mixBack (juce::AudioBuffer<float>& block, int numSamples);
    void deleteRetiredProcessors();
    /** Prepares the held processor with the slot's values (when it has any) and sizes the work
        buffer for its channels; the slot lock is held by the caller. */
    void prepareHeldLocked();
    /** Audio thread: hands the slot parameters that moved to the external plug-in's parameters. */
    void pushMovedValuesToPlugin() noexcept;

    EffectsHost* owner;
    juce::LinearSmoothedValue<float> mixRamp;
    juce::ValueTree pendingState { "plugEffectNode" };
    juce::CriticalSection pendingLock;
    juce::CriticalSection slotLock;
    MidiParam enabledParam, mixParam, liveParam;
    std::unique_ptr<juce::AudioPluginInstance> processor;
    std::atomic<bool> heldIsNative { false };
    juce::String identifier;
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> retired;   // message thread only
    int retirementHolds = 0;

    juce::MidiBuffer midiCopy;
    std::atomic<double> preparedRate { 0.0 };
    std::atomic<int> preparedBlockSize { 0 };
    std::vector<float> pushedValues;   // per slot parameter, the value last handed to the plug-in (slot lock)
    juce::Array<MidiParam*> listenedParams;
    juce::CriticalSection relinkLock;   // between relinking and the hosted plug-in's own threads

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEffect)
};
