#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "core/CustomPlayHead.h"
#include "core/MidiMonitorRing.h"
#include "core/SettingsFile.h"
#include "core/SharedConstants.h"
#include "core/UpperLayerHook.h"

#include <atomic>
#include <memory>

class LibraryManager;
class SharedCommands;

/** The one object that every processor, parameter, voice, editor and window of a process shares:
    the signed-in user's tree and its file "user", the settings file, the known-plug-in list, the
    command manager, the on-screen keyboard state, the MIDI monitor ring, the shared transport,
    the shared device setup, and (created on demand) the audio device manager and the content
    library.

    Reached only through getSharedData(), which hands out shared ownership: the object lives while
    any holder lives, and the next acquisition after the last release builds a new one.
*/
class MySharedData : public juce::ChangeListener
{
public:
    MySharedData();
    ~MySharedData() override;

    //==============================================================================
    // Identity and look

    /** The product name without the maker's "QM " prefix: "Fervor Synth". */
    static juce::String getProductName();

    /** Makes a StyleSheet the default look and feel unless it is one already. */
    static void ensureStyleSheet();

    //==============================================================================
    // What the layers above install (once, at start-up)
    /** Makes the program's look and feel (a StyleSheet) the framework's default: always, or only
        when the default is not one yet. Message thread. */
    static inline UpperLayerHook<void (bool always)> lookAndFeelInstaller;
    /** Makes the content library for getLibraryManager. */
    static inline UpperLayerHook<std::shared_ptr<LibraryManager>()> libraryManagerMaker;

    //==============================================================================
    // Objects made on demand

    /** The content library, created on first use under the data lock. Any thread. */
    LibraryManager* getLibraryManager();

    /** The audio device manager of the standalone program, created on first use (message thread). */
    juce::AudioDeviceManager& getDeviceManager();

    /** Opens the audio devices from the saved "DEVICESETUP" state, or the default devices (2 in,
        2 out), then copies the device manager's setup into the shared device setup. The two
        arguments are not used. */
    void initAudioDevice (int, int);

    //==============================================================================
    // User tree (message thread)

    juce::ValueTree getUserTree() const                  { return userTree; }
    int getUserId() const;
    bool isLoggedIn() const                              { return getUserId() != -1; }
    juce::String getUserEmail() const;
    juce::String getUserName() const;
    void setUserProperties (const juce::ValueTree& reply);
    void clearUserData();
    juce::ValueTree getProductTree();
    void setWindowSize (const juce::String& windowName, juce::Rectangle<int> area);
    juce::Rectangle<int> getWindowSize (const juce::String& windowName);

    /** True when the signed-in e-mail is one of the content-editor accounts (a setting), compared
        whole and ignoring case. Nobody signed in is never privileged. */
    bool isPrivilegedUser() const;

    /** Writes the user file; nothing within the first 10 s of system uptime, and nothing over an
        unreadable file that could not be moved aside. Returns whether the file was written. */
    bool saveUserData();

    /** What reading a user file found. */
    struct UserFileContents
    {
        juce::ValueTree tree;      ///< the file's "userData" tree, or invalid when it holds none
        juce::File keptAside;      ///< where an unreadable file was moved, or no file
        bool replaceable = true;   ///< false when an unreadable file could not be moved aside
    };

    /** Reads a user file through the checked value-tree reader, within bounds that fit a user
        file. A missing or empty file holds no tree. A file holding anything but a complete
        "userData" tree is moved aside (keepAsideUnreadableFile) so that no later save overwrites
        it. Any thread. */
    static UserFileContents readUserFile (const juce::File& file);

    /** Moves an unreadable file to the unused name "<name>.corrupt" (or "<name>(2).corrupt"...)
        beside it and logs why. Returns the new file, or no file when it could not be moved. */
    static juce::File keepAsideUnreadableFile (const juce::File& file, const juce::String& reason);

    /** The per-processor settings tree stored under that name in the "Midi Maps" folder, or an
        invalid tree when there is no such file or it cannot be read. */
    juce::ValueTree loadMidiMapFile (const juce::String& name) const;

    juce::File getLastUsedFolder() const                 { return lastUsedFolder; }
    void setLastUsedFolder (const juce::File& folder)    { lastUsedFolder = folder; }

    /** Clock used by saveUserData (milliseconds since the system started); tests replace it. */
    using MillisecondClock = juce::uint32 (*)();
    static MillisecondClock millisecondClock;

    //==============================================================================
    // Settings file (message thread)

    SettingsFile& getSettings()                          { return *settings; }
    /** Opens the settings file as the shared object does at its start: a file the checked reader
        refuses is kept aside and a fresh one begins; the configurable addresses get their defaults. */
    static std::unique_ptr<SettingsFile> openSettingsFile (SettingsFile::Timing timing = {});
    juce::String getPlaceholderAccountEmail() const;
    juce::StringArray getContentEditorAccounts() const;
    juce::String getApiBaseAddress() const;
    juce::String getWebsiteAddress() const;
    juce::String getProductsPageAddress() const;

    static juce::File getSettingsFile()                  { return settingsFolder.getChildFile (getProductName() + ".settings"); }
    static juce::File getUserFile()                      { return settingsFolder.getChildFile ("user"); }
    static juce::File getPluginListFile()                { return userDataFolder.getChildFile ("plugins.xml"); }
    static juce::File getCrashLogFile()                  { return userDataFolder.getChildFile ("crashLog"); }
    /** The plug-in scanner's record of plug-ins that crashed it. */
    static juce::File getCrashedPluginsListFile()        { return settingsFolder.getChildFile ("RecentlyCrashedPluginsList"); }

    //==============================================================================
    // Transport and device setup

    CustomPlayHead& getPlayHead() noexcept               { return playHead; }
    const CustomPlayHead& getPlayHead() const noexcept   { return playHead; }

    /** One bar in samples at the shared sample rate (44100 while the rate is 0 or the transport
        has no time signature). Any thread. */
    int getSamplesPerBar() const noexcept;

    /** The shared sample rate and block size: atomic copies, safe on audio threads. */
    double getSampleRate() const noexcept                { return sampleRate.load (std::memory_order_relaxed); }
    int getBlockSize() const noexcept                    { return blockSize.load (std::memory_order_relaxed); }

    /** The whole shared device setup (device names, channels). Not for audio threads. */
    juce::AudioDeviceManager::AudioDeviceSetup getDeviceSetup() const;
    void setDeviceSetup (const juce::AudioDeviceManager::AudioDeviceSetup& newSetup);
    void setDeviceSetupRateAndBlockSize (double newSampleRate, int newBlockSize);
    void setDeviceSetupSampleRate (double newSampleRate);

    juce::Array<juce::MidiDeviceInfo> getMidiInputs() const;
    juce::Array<juce::MidiDeviceInfo> getMidiOutputs() const;

    //==============================================================================
    // MIDI monitor ring

    MidiMonitorRing& getMidiMonitor() noexcept           { return midiMonitor; }

    /** Records one event (audio thread; never blocks or allocates). */
    void writeMidiMonitor (const juce::MidiMessage& message) noexcept { midiMonitor.write (message); }

    /** The 20 entries in index order. */
    juce::Array<juce::MidiMessage> getMidiMonitorEvents() const       { return midiMonitor.getEntries(); }

    //==============================================================================
    // Known plug-ins

    juce::AudioPluginFormatManager pluginFormatManager;
    juce::KnownPluginList knownPluginList;

    void loadPluginList();
    void addBuiltInEffects();

    /** A copy of the listed descriptions that are not instruments, in list order. Any thread. */
    juce::Array<juce::PluginDescription> getEffectPluginList() const;

    //==============================================================================
    // Commands

    enum CommandIDs
    {
        managePluginsCommand   = 204,
        downloadPluginsCommand = 208
    };

    /** The command manager whose first target is getCommands(). Message thread. */
    juce::ApplicationCommandManager& getCommandManager();
    /** The target of the shared commands ("Manage Plugins", "Download Plugins"), made on first
        use: a command manager reaches for the desktop, which the engine alone never needs.
        Message thread. */
    SharedCommands& getCommands();

    /** Opens the plug-in list window for "Manage Plugins"; installed by the effects rack's views
        (empty: the command does nothing). Message thread. */
    static inline UpperLayerHook<void()> pluginListWindowOpener;
    /** Opens a web page for "Download Plugins": the system's browser unless replaced. */
    static inline UpperLayerHook<bool (const juce::String& address)> webPageLauncher { openInWebBrowser };


    //==============================================================================
    // Start-up and crash services

    /** The crash handler: writes the stack back-trace to "crashLog" with "\r\n" line ends.
        Installed only in the standalone program (see runsAsStandaloneProgram). */
    static void writeCrashLog (void* exceptionInformation);

    /** Whether this process is the standalone program: a framework application whose processor
        was made for the standalone wrapper. Only then does the shared object install the
        process-wide crash handler; inside a host the host's own handling stays. Tests replace it. */
    using ProcessCheck = bool (*)();
    static ProcessCheck runsAsStandaloneProgram;

    /** Unpacks every "*.zip" in the data root into it and deletes each fully unpacked archive. */
    void installContentPacks();

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    //==============================================================================
    juce::MidiKeyboardState keyboardState;

    /** Set by a processor's debug component; the editor frame then shows its debug controls. */
    std::atomic<bool> debugMode { false };

private:
    juce::ValueTree userTree { "userData" };
    bool userFileReplaceable = true;
    juce::File lastUsedFolder;

    CustomPlayHead playHead;
    MidiMonitorRing midiMonitor;

    mutable juce::SpinLock deviceSetupLock;
    juce::AudioDeviceManager::AudioDeviceSetup deviceSetup;
    std::atomic<double> sampleRate { 44100.0 };
    std::atomic<int> blockSize { 512 };

    mutable juce::CriticalSection midiDeviceLock;
    juce::Array<juce::MidiDeviceInfo> midiInputs, midiOutputs;

    std::unique_ptr<SharedCommands> commands;
    std::unique_ptr<SettingsFile> settings;
    std::unique_ptr<juce::AudioDeviceManager> deviceManager;

    juce::CriticalSection dataLock;
    std::shared_ptr<LibraryManager> libraryManager;

    void moveOlderSettingsFile();
    void loadUserData();
    void savePluginList();
    void deviceManagerChanged();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MySharedData)
};

/** Shared ownership of the process's one MySharedData, created when there is none. Any thread. */
std::shared_ptr<MySharedData> getSharedData();

/** Shared ownership of the process's MySharedData when one is alive, or null: never creates one.
    Any thread. */
std::shared_ptr<MySharedData> findSharedData();
