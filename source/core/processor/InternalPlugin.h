#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "core/processor/AudioNode.h"
#include "core/processor/EffectsChain.h"
#include "core/UpperLayerHook.h"
#include "online/API_Adaptor.h"
#include "params/DeferredChangeMessage.h"
#include "params/MidiParam.h"
#include "params/ParameterNotifier.h"
#include "params/ObjectWithParamArray.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class MySharedData;
struct ApiResponse;

/** The audio processor every processor of the system derives from: the synth, every built-in effect
    and the LFO processor. On top of the framework processor it adds the base parameters "Enabled",
    "Mix" and "Live", the audio road with its dry/wet output stage, the state chunk applied on a
    background thread, dirty tracking, the per-processor settings file with "Live" mode, and the
    preset information the preset library works on. */
class InternalPlugin : public juce::AudioPluginInstance,
                       public juce::Value::Listener,
                       public juce::ChangeBroadcaster,
                       public ObjectWithParamArray,
                       public juce::ChangeListener,
                       public juce::ValueTree::Listener,
                       public juce::AudioProcessorParameter::Listener
{
public:
    class PlugLoadSave;
    class PresetSearcher;

    /** The framework's bus description, reachable for subclasses' helper functions. */
    using BusesProperties = juce::AudioProcessor::BusesProperties;

    explicit InternalPlugin (const BusesProperties& buses);
    ~InternalPlugin() override;

    //==============================================================================
    // Top-level set-up and host registration

    /** Makes this the top-level processor: gives it an effects chain "FXHost" ("Effects Host")
        with at least four slots when it has none, then starts the settings load. */
    void setUpTopLevel();
    /** Registers every parameter-array entry not yet known to the host, in array order. */
    void registerParameters();
    /** Stops the state and preset-index threads for good (waiting for a running job to end).
        Subclasses call it first in their destructors, since a running job calls into them. */
    void shutDownThreads();
    bool isTopLevel() const noexcept { return topLevel; }
    EffectsChain* getEffectsChain() const noexcept { return effectsHost.get(); }

    //==============================================================================
    // Framework overrides
    const juce::String getName() const override { return "Plugin"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    /** Bypassed (the host's bypass switch), the input passes through and every output channel
        with no input behind it, all of an instrument's, is silent. */
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioPluginInstance::processBlock;
    using juce::AudioPluginInstance::processBlockBypassed;
    void setPlayHead (juce::AudioPlayHead* newPlayHead) override;
    double getTailLengthSeconds() const override { return 1.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    /** The frame that the editor layer installed (editorFrameMaker) around the processor's own
        component; no editor while none is installed. */
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    const juce::String getInputChannelName (int channelIndex) const override { return juce::String (channelIndex + 1); }
    const juce::String getOutputChannelName (int channelIndex) const override { return juce::String (channelIndex + 1); }
    bool isInputChannelStereoPair (int) const override { return true; }
    bool isOutputChannelStereoPair (int) const override { return true; }
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    const juce::String getParameterName (int parameterIndex) override;
    void fillInPluginDescription (juce::PluginDescription& description) const override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    //==============================================================================
    // Audio road

    /** The per-block MIDI and parameter work: activity level, program-change preset steps, the
        MIDI monitor ring, MIDI learn, automators and modulation ramps. Only the parameters with
        something to do are visited: those learning or mapped to MIDI (in a block with events),
        and those whose automation runs or whose modulation moves. */
    void processMidiAndAutomation (int numSamples, juce::MidiBuffer& midi);
    /** The dry/wet mix by "Mix" ("Enabled" off mixes 0) and the audio node's gain stage. The top
        level runs it itself; an owner that runs it on a nested processor asks for the dry copy
        first (setKeepsDryCopy). */
    void applyOutputStage (juce::AudioBuffer<float>& buffer);
    /** Asks a nested processor to keep a copy of each block's input for its output stage. Called
        once by the owner that runs applyOutputStage on it, off the audio thread (usually in its
        constructor); nested processors nobody asked skip the copy. */
    void setKeepsDryCopy (bool shouldKeep);
    /** Whether each block's input is copied for the output stage: the top level, or when asked. */
    bool keepsDryCopy() const noexcept { return topLevel || dryCopyRequested; }
    float getCpuLoad() const noexcept { return cpuLoad.load (std::memory_order_relaxed); }
    /** Whether "Enabled" is on. An owner skips an embedded processor that is off and does nothing
        then (an analyser), rather than running it through the whole audio road. */
    bool isEnabled() const noexcept { return enabledParam.getPlainValue() != 0.0f; }
    /** The largest block this processor was prepared for; longer host blocks run in slices. */
    int getPreparedBlockSize() const noexcept { return preparedBlockSize; }
    juce::AudioPlayHead* getCurrentPlayHead() const noexcept { return currentPlayHead.load(); }

    //==============================================================================
    // The processor's own virtual interface
    virtual bool isLoading() const;
    virtual bool isSaving() const { return false; }
    virtual void prepare (double sampleRate, int blockSize) = 0;
    /** Brings the DSP up to date from the current parameter values (plain atomics). Called on the
        audio thread at the start of every block, and of every slice of a block longer than the
        prepared size, before process; editors' listeners and change messages play no part in it. */
    virtual void updateParameters() {}
    virtual void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) = 0;
    virtual void setPresetOwned (bool owned);
    virtual void setAssetOwned (bool owned);
    virtual void uploadCustomAssets (bool isContentEditor) {}
    /** True for an effect that mixes dry and wet by its own "Mix" inside process: the output
        stage and the effect slot then pass its output as it is ("Enabled" off still gives the
        dry signal). */
    virtual bool appliesItsOwnMix() const noexcept { return false; }
    virtual void openContentFile (const juce::String& path) {}
    virtual void settingsLoaded (juce::ValueTree settings) {}
    virtual void storeReplyReceived (const ApiResponse& reply) {}
    virtual void fileReplyReceived (const ApiResponse& reply) {}
    virtual void loadSettings();
    virtual void saveSettings();
    virtual void loadExtraState (juce::ValueTree state) {}
    /** Parameter values a subclass keeps in its extra state; set with the other parameters on the
        thread that hands over a state, before the rest of the extra state follows. */
    virtual void loadExtraParameterValues (const juce::ValueTree& state) {}
    virtual void saveExtraState (juce::ValueTree state) {}
    virtual void loadSession (juce::ValueTree session) {}
    virtual void saveSession (juce::ValueTree session) {}

    //==============================================================================
    // State chunk, state thread and dirty tracking

    /** Builds the processor's state tree; with session it also holds the parameters that save
        only with the session. */
    juce::ValueTree getState (bool withSession);
    /** Reads a state chunk (binary value tree, or the older XML-in-binary form). A chunk that is
        neither is refused with a logged reason and the processor keeps its state. Returns whether
        the chunk was accepted. */
    bool setStateFromData (const void* data, int size, bool withSession);
    /** Installs a state tree; the state thread applies it (the newest state always wins). */
    void applyState (juce::ValueTree tree, bool withSession);
    void applyXmlState (const juce::XmlElement& xml, bool withSession);
    /** Sets every saved parameter (and the audio node's) from a state tree, on the calling thread. */
    void applyParameterValues (const juce::ValueTree& tree);
    /** On an inner processor: adds its state (without session) as the first child of the parent. */
    void copyStateUnderLock (juce::ValueTree parent);
    /** On an inner processor: applies its part of an outer processor's state. */
    void applyStateTree (juce::ValueTree parent);
    bool isBusy() const { return isLoading() || isSaving(); }
    bool isDirty() const;
    void setDirty (bool dirty);
    juce::Identifier getStateType() const;
    juce::CriticalSection& getStateLock() noexcept { return stateLock; }
    /** The last state tree given to the processor (read under the lock that guards the handle). */
    juce::ValueTree getStateTree() const;

    //==============================================================================
    // Settings file and Live mode

    void startSettingsLoad();
    void setLiveState (bool on);
    /** The file of this processor's settings in the MIDI-maps folder. */
    juce::File getSettingsFile() const;
    static juce::File getSettingsFileFor (const juce::String& processorName);

    //==============================================================================
    // Editors and windows live above the engine; the editor layer installs these at start-up.

    /** The frame (AP_Editor) around a processor's own component. Message thread. */
    static inline UpperLayerHook<juce::AudioProcessorEditor* (InternalPlugin&)> editorFrameMaker;
    /** Closes and deletes the windows whose owner is the processor (SettingsWindow::setOwner), with
        their content, while its parameters are still alive: the one way a window made for a
        processor goes with it. Message thread. */
    static inline UpperLayerHook<void (InternalPlugin*)> settingsWindowCloser;
    /** Closes the windows that show a processor's editor (PluginWindow::closeWindowsFor).
        Message thread. */
    static inline UpperLayerHook<void (juce::AudioProcessor*)> pluginWindowCloser;
    /** Closes every window of a hosted editor (PluginWindow::closeAllWindows). Message thread. */
    static inline UpperLayerHook<void()> allPluginWindowsCloser;

    //==============================================================================
    // Preset information

    /** The current preset's name: the meta tree's "name", else "preset_name", else "presetName". */
    juce::String getCurrentPresetName() const;
    /** The meta tree itself (shared, not a copy): after a load it is the preset's index entry. */
    juce::ValueTree getPresetInfo() const;
    /** The meta tree's "asset" child; an invalid tree when there is none. */
    juce::ValueTree getAssetTree();
    /** The index entry named name (the current preset's name with its letter case when name equals
        it ignoring case), appended to the index with only "name" when there is none. */
    juce::ValueTree getPresetEntry (const juce::String& name);
    /** The "asset" child of that preset's index entry, created when missing. */
    juce::ValueTree getPresetAssetTree (const juce::String& name);
    /** Gives the processor a fresh, empty meta tree and state tree (belonging to no index entry). */
    void resetPresetInfo();
    /** The folder of this processor's preset files: <presets folder>/<processor name>. */
    juce::File getPresetFolder() const;

    //==============================================================================
    // Preset files (see PresetFile.h for the format). Message thread unless said otherwise.

    /** Writes the current preset to <pack>/<name>.fx: "User" for everybody but the content-editor
        role, whose files go to the meta tree's "pack" ("Core" when it has none). The state lock is
        held throughout (any thread; the state thread calls it holding the lock). The file is
        written to a temporary file that then replaces the old one; only then are the other files
        of that name in other pack folders deleted. Nothing is written while a load job runs, with
        an empty state chunk or without a name. */
    void savePresetFile();
    /** The one file "<name>.fx" below the preset folder (an empty file when there is none). Of
        several, the newest (the first listed of equal times) is kept and the others are deleted.
        File names are compared exactly: a file whose name differs only in case is another preset. */
    juce::File findPresetFile (const juce::String& name);
    /** Parses a preset file (checked reader). A file that is not XML, or whose root element has no
        attributes, is deleted; then the result is an invalid tree. */
    juce::ValueTree readPresetXml (const juce::File& file);
    /** Loads the named preset, or asks the store for it when it is not on disk. Nothing happens for
        the name asked for last or the current preset's name. The meta tree becomes the preset's
        index entry at once; the parameters follow on the state thread and reach the audio thread
        at its next block, smoothed as every state load is. */
    void loadPresetByName (const juce::String& name);
    /** Files a preset file into the index and, when it lies directly in the preset folder (a
        finished download), moves it into the pack folder it names ("User" when none), replacing a
        file of that name there. A file that is not XML is deleted with its index entry. */
    void importPresetFile (const juce::File& file);
    /** Imports the named preset's file when it exists and sends a change message. */
    void adoptPresetIfPresent (const juce::String& name);
    /** Asks the store for the named preset's file (it arrives in the preset folder); a name equal
        to the last one asked for, by any processor of the process, is not asked again. */
    void downloadPreset (const juce::String& name);
    /** Steps through presetNames, wrapping: the next, the previous, or the one at index. */
    void loadNextPreset();
    void loadPreviousPreset();
    void loadPresetAt (int index);

    //==============================================================================
    // Preset list, pack folders and preset index

    /** Adds the preset files' names to presetNames (sorted, each once ignoring case) and points the
        "presets" tree at the content library's index of this processor; unless quick, also starts
        the index rebuild on the "Preset Searching" thread (a running rebuild is not restarted). */
    void refreshPresetList (bool quick);
    /** Rebuilds the index from the preset files (searcher thread). The rebuild works on a copy of
        the index; the result is merged into the library's index on the message thread, so the meta
        tree (an entry of it) is only ever changed there. Stray files lying directly in the preset
        folder are imported into their pack folders. */
    void rebuildPresetIndex();
    /** Makes index the processor's "presets" tree and sends a change message (unless the searcher
        was asked to stop). */
    void refreshPresetNames (juce::ValueTree index);
    /** Adds a child per pack folder (type and "name" = the folder's name) with a "presets" child
        listing the folder's preset files; when the "packs" tree is empty it is first pointed at the
        content library's pack node of this processor. Returns the "packs" tree. */
    juce::ValueTree buildPackTreeFromFolders();
    /** Every pack folder's name and every pack of the "packs" tree, each once, in natural order. */
    juce::StringArray getPackNames();
    /** The preset names in a pack folder (the preset folder itself for an empty pack), natural order. */
    juce::StringArray getPresetNamesInPack (const juce::String& pack);

    /** The content library's preset index and pack node of a product, and the lock that guards
        them. Installed by the preset library; without it a processor keeps its own trees. */
    struct LibraryNodes
    {
        juce::ValueTree presets, packs;
        juce::CriticalSection* lock = nullptr;
    };
    /** Finds (creating when missing) the library nodes of a product. waitForFiles: first wait until
        the library files have been read (never on the message thread). */
    static inline UpperLayerHook<LibraryNodes (const juce::String& product, bool waitForFiles)> libraryNodes;

    //==============================================================================
    // Store bookkeeping of presets and assets

    /** Merges a preset tree (from a file, a state or a store reply) into its index entry: only a
        preset of this processor that carries a store "id", and only when the state lock is free. */
    void setPresetInfo (juce::ValueTree preset);
    /** Asks the store for the current preset's information (top-level processors only). */
    void requestPresetRefresh (bool synchronous);
    /** The asset child's "id"; -1 when absent. */
    int getAssetId();
    /** The asset's link: "download_link", else "audio_link", else "preview_link"; an empty URL
        when it has none. A link into the store's audio market also asks the store about the asset
        (once per asset id). */
    juce::URL getAssetLink();
    /** The local file of the asset link (see linkToLocalFile); an empty file without a link. */
    juce::File getAssetLocalFile();
    /** Asks the store about the asset (by id, or by the meta tree's "SampleBankName"). */
    void requestAssetInfo (bool synchronous);
    /** Merges a store audio-info reply into the asset child (created when missing) and fetches the
        asset file when it is not here. */
    void applyAssetInfo (juce::ValueTree reply);
    /** The processor's reaction to a change message of its own web client: applies the replies
        of its cache that it knows, newest first, and removes them (see InternalPluginWebReplies.cpp).
        Message thread. */
    void handleWebReply();
    /** Files a finished download of a preset file (".fx", exact case) and loads it when it is the
        preset the user asked for. A download that is no preset is deleted and nothing else changes. */
    void installDownloadedPreset (const juce::File& downloaded);

    //==============================================================================
    // Listener callbacks
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void valueChanged (juce::Value&) override {}
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { sendChangeMessage(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override {}
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override {}
    void valueTreeParentChanged (juce::ValueTree&) override { sendChangeMessage(); }
    void valueTreeRedirected (juce::ValueTree&) override { sendChangeMessage(); }
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    /** Tells the editors that something they show changed. Any thread: parameter listeners run on
        the audio thread when a host automates, and there the message is only flagged. */
    void notifyEditors() noexcept { editorNotice.send(); }

    //==============================================================================
    AudioNode audioNode;
    std::shared_ptr<MySharedData> shared;
    float midiInLevel = 0.0f, midiOutLevel = 0.0f;
    juce::String loadingPresetName;
    juce::ChangeBroadcaster loadRequest;
    std::unique_ptr<PresetSearcher> presetSearcher;
    std::atomic<float> cpuLoad { 0.0f };
    bool topLevel = false;
    juce::Array<int> gestureParams;
    bool armToRec = false;
    int lastProgram = -1;
    std::unique_ptr<PlugLoadSave> stateThread;
    juce::CriticalSection stateLock;
    juce::ValueTree packsTree { "packs" };
    juce::ValueTree presetsTree { "presets" };
    juce::ValueTree metaTree { "meta" };
    juce::ValueTree stateTree { "state" };
    juce::ValueTree settingsTree { "settings" };
    /** The sorted preset names of the preset files (stepping, drop-down, quick slots). Message thread. */
    juce::StringArray presetNames;
    juce::StringArray favourites;
    /** Set by the first reader of presetNames (drop-down, quick slots), which then fills the list. */
    bool presetListRequested = false;
    juce::String defaultPresetName { "Default" };
    bool loadDefaultPreset = true;
    std::atomic<bool> stateGiven { false };
    std::atomic<int> presetRefreshRequests { 0 };
    /** The name most recently asked of loadPresetByName; cleared when its download arrives. */
    juce::String getPendingPresetName() const;
    void setPendingPresetName (const juce::String& name);
    /** The name most recently asked of the store by downloadPreset (one per process). */
    static juce::String getLastRequestedPresetName();
    static void setLastRequestedPresetName (const juce::String& name);
    int typeId = -1;
    API_Adaptor webClient;
    std::unique_ptr<EffectsChain> effectsHost;
    MidiParam enabledParam;
    MidiParam mixParam;
    juce::AudioBuffer<float> dryBuffer { 0, 0 };   // sized only while keepsDryCopy()
    float mixRamp = 0.0f;
    MidiParam liveParam;
    DeferredChangeMessage editorNotice { *this };

    static constexpr juce::uint32 enabledColour = 0xffffd700; // gold
    static constexpr juce::uint32 liveColour = 0xffadd8e6;    // light blue


private:
    friend class PlugLoadSave;
    class PresetStepPoster;
    enum class PresetStep { loadDefault, next, previous };

    void configureBaseParameters();
    void closeSettingsWindows();
    /** Closes the windows of hosted editors on the way out: every one for a top-level processor,
        else those that show this processor. */
    void closePluginWindows();
    /** Runs a window-closing step of the shut-down on the message thread: at once there, under the
        message-manager lock from another thread for a top-level processor, else not at all
        (effects and embedded processors go on the message thread with their owners). */
    void runWindowTeardown (const std::function<void()>& step);
    void postPresetStep (PresetStep step);
    /** One reply of the web client's cache; false when the pass must end here, the reply kept. */
    bool applyWebReply (const ApiResponse& reply);
    bool applyPresetRecord (const ApiResponse& reply);
    bool isForCurrentAccount (const juce::URL& request) const;
    void runApplyStateJob (juce::ValueTree heldTree);
    void rememberAppliedValues();
    bool isEchoOfAppliedState (int parameterIndex, float newValue);
    void writeMonitorEvent (const juce::MidiMessage& message);
    void zeroBrokenChannels (juce::AudioBuffer<float>& buffer) noexcept;
    void processSlice (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);
    /** Sizes the dry copy for the prepared block, or frees it when nothing reads it (never on the
        audio thread). */
    void sizeDryBuffer();
    /** Has the registered parameters from the index on report the start of an automation or a
        modulation, so that the per-block loop visits only the busy ones. */
    void watchParameterActivity (int firstIndex);
    /** One block of a parameter's automator and modulation ramp; returns whether it still has work
        for the next block. */
    bool runParameterBlock (MidiParam& param, int numSamples) noexcept;
    void refreshPresetNameFlag();
    static float activityValue (const juce::MidiMessage& message, float previous) noexcept;
    static float followLevel (float level, bool hadEvents, float value) noexcept;

    /** The index lock: the content library's, or the processor's own while it has no library. */
    juce::CriticalSection& getIndexLock() const noexcept { return indexLock != nullptr ? *indexLock : ownIndexLock; }
    /** Points the "presets" tree (and, when asked, an empty "packs" tree) at the library nodes. */
    void attachToLibrary (bool packsToo);
    /** Makes the meta tree a fresh tree holding a received state's description (a host's chunk or
        an inner processor's part), so no index entry takes on another preset's properties. */
    void takeStateDescription (const juce::ValueTree& state);
    void setMetaTree (const juce::ValueTree& tree);

    std::unique_ptr<PresetStepPoster> presetStepPoster;
    juce::CriticalSection* indexLock = nullptr;
    mutable juce::CriticalSection ownIndexLock;
    mutable juce::SpinLock pendingNameLock;
    juce::String pendingPresetName;
    bool loadingPresetFile = false;            // message thread: a preset file's state is being handed over
    std::atomic<int> assetInfoAskedFor { -2 }; // the asset id last asked of the store by a queued request
    std::atomic<juce::AudioPlayHead*> currentPlayHead { nullptr };
    std::atomic<bool> shuttingDown { false };
    juce::CriticalSection stateTreeLock;
    juce::ValueTree parametersAppliedTree;   // the last state whose parameters were set on the caller's thread
    juce::MidiBuffer workingMidi, learnMidi, sliceMidi, slicedMidiOut;
    int preparedBlockSize = 0;
    bool dryCopyRequested = false;

    // One bit per registered parameter. A parameter sets its bit in paramActivity when its
    // automation or modulation starts or another thread asks for a change; the audio thread takes
    // those bits into liveParams and keeps a bit while the parameter stays busy. Parameters that
    // another owner already watches, and any beyond the words, are visited every block.
    static constexpr int numActivityWords = 8;
    std::array<std::atomic<std::uint64_t>, numActivityWords> paramActivity {};
    std::array<std::uint64_t, numActivityWords> liveParams {}, alwaysVisited {};
    std::atomic<bool> hasPresetName { false };
    std::atomic<bool> dirtyFlag { true };

    /** Writes a dirty flag set off the message thread into the trees, on the message thread. */
    struct DirtySync : public ParameterNotifier::Client
    {
        explicit DirtySync (InternalPlugin& p) : processor (p) { notifier->add (*this); }
        ~DirtySync() override { notifier->remove (*this); }
        void deliverPendingNotifications (juce::uint32) override { processor.writeDirtyFlagToTrees(); }

        InternalPlugin& processor;
        juce::SharedResourcePointer<ParameterNotifier> notifier;
    };

    void writeDirtyFlagToTrees();
    std::unique_ptr<DirtySync> dirtySync { std::make_unique<DirtySync> (*this) };   // the meta tree names a preset (read by the audio thread)
    juce::CriticalSection appliedValuesLock;
    juce::Array<float> appliedValues;

    static std::atomic_flag accountRefreshDone;

    JUCE_DECLARE_WEAK_REFERENCEABLE (InternalPlugin)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InternalPlugin)
};
