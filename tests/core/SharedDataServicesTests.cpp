/*
 * Runs the shared data object against a data folder that is wiped before each test. getSharedData
 * builds the object, and its start-up reads whatever lies in that folder, so tests put archives
 * there before the first call. Letting the last handle go and calling again plays a restart, which
 * is how saved plug-in lists and device setups are checked. Sound devices come from a test device
 * type, and process-wide hooks and signal handlers are put back after use. The MIDI monitor ring
 * is tested both alone and through the shared object.
 */
#include <gtest/gtest.h>
#include "core/MySharedData.h"
#include "core/SharedCommands.h"
#include "core/SafeDirectory.h"
#include "support/TestAudioDeviceType.h"
#include "support/TestHelpers.h"
#include "support/ScopedHook.h"

#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include <iterator>
#include <thread>

namespace
{
class SharedDataServicesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        juce::Desktop::getInstance();
        // Settings, plug-in list and archives of an earlier test would otherwise be read at the
        // next start-up.
        userDataFolder.deleteRecursively();
        userDataFolder.createDirectory();
    }

    void TearDown() override
    {
        // The check is a process-wide function pointer. A test that replaced it would otherwise
        // change how later tests start up.
        MySharedData::runsAsStandaloneProgram = processCheck;
    }

    // Set when the fixture is constructed, before the test body can replace the hook, so it holds
    // the function that was in force.
    const MySharedData::ProcessCheck processCheck = MySharedData::runsAsStandaloneProgram;

    // Built-in effects are told from scanned plug-ins by their format name, "custom".
    static int countBuiltIns (const juce::KnownPluginList& list)
    {
        int n = 0;
        for (const auto& d : list.getTypes())
            n += d.pluginFormatName == "custom" ? 1 : 0;
        return n;
    }

    /** Writes a zip whose entries hold the given texts. */
    static void writeZip (const juce::File& target, const std::vector<std::pair<juce::String, juce::String>>& entries)
    {
        // The builder takes ownership of the streams, and each stream copies its text. Compression
        // level 0 stores the entries as they are.
        juce::ZipFile::Builder builder;
        for (const auto& [path, text] : entries)
            builder.addEntry (new juce::MemoryInputStream (text.toRawUTF8(), text.getNumBytesAsUTF8(), true), 0, path, juce::Time::getCurrentTime());

        // A FileOutputStream appends to an existing file, so an old archive has to go first.
        target.deleteFile();
        juce::FileOutputStream out (target);
        ASSERT_TRUE (builder.writeToStream (out, nullptr));
    }
};
} // namespace

//==============================================================================
TEST_F (SharedDataServicesTest, PluginListFileHoldsTheBuiltInEffectsOnce)
{
    {
        // The handle lives in this inner scope, so the object is released before the second call
        // below and that call starts afresh.
        auto shared = getSharedData();
        EXPECT_EQ (countBuiltIns (shared->knownPluginList), 20);
        // The list is not on disk as soon as the object exists: messages have to be pumped until
        // the file has content.
        ASSERT_TRUE (fervor::test::pumpUntil ([] { return MySharedData::getPluginListFile().getSize() > 0; }));
    }

    auto xml = juce::parseXML (MySharedData::getPluginListFile());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumChildElements(), 20);

    // A restart with the same file keeps one description per built-in effect.
    auto shared = getSharedData();
    // The start-up meets the twenty descriptions from the file as well as its own twenty. Without
    // matching them up the list would hold 40.
    EXPECT_EQ (shared->knownPluginList.getNumTypes(), 20);

    // getTypes returns an array by value, so it is kept in a variable: begin, end and the iterator
    // found must all belong to the same array.
    const auto types = shared->knownPluginList.getTypes();
    const auto compressor = std::find_if (types.begin(), types.end(), [] (const auto& d) { return d.name == "Compressor"; });
    ASSERT_NE (compressor, types.end());
    EXPECT_EQ (compressor->uniqueId, 37);
    EXPECT_EQ (compressor->category, "Native");
    EXPECT_EQ (compressor->manufacturerName, "Quillmoor Software");
    EXPECT_EQ (compressor->numInputChannels, 2);
    EXPECT_FALSE (compressor->isInstrument);
}

TEST_F (SharedDataServicesTest, EffectListLeavesOutInstruments)
{
    auto shared = getSharedData();

    juce::PluginDescription instrument, effect;
    // Path and id differ between the two descriptions, so the list takes them as two plug-ins and
    // not as one updated twice.
    instrument.name = instrument.fileOrIdentifier = "/plugins/Synth.vst3";
    instrument.pluginFormatName = "VST3";
    instrument.isInstrument = true;
    instrument.uniqueId = 1001;
    effect.name = effect.fileOrIdentifier = "/plugins/Echo.vst3";
    effect.pluginFormatName = "VST3";
    effect.uniqueId = 1002;
    shared->knownPluginList.addType (instrument);
    shared->knownPluginList.addType (effect);

    const auto effects = shared->getEffectPluginList();
    // Twenty built-in effects and Echo; Synth is in the full list but is held back here.
    EXPECT_EQ (effects.size(), 21);
    EXPECT_TRUE (std::none_of (effects.begin(), effects.end(), [] (const auto& d) { return d.isInstrument; }));
    EXPECT_TRUE (std::any_of (effects.begin(), effects.end(), [] (const auto& d) { return d.uniqueId == 1002; }));
}

TEST_F (SharedDataServicesTest, Commands)
{
    auto shared = getSharedData();

    juce::Array<juce::CommandID> ids;
    shared->getCommands().getAllCommands (ids);
    EXPECT_EQ (ids, juce::Array<juce::CommandID> ({ 204, 208 }));

    // The info objects start with just their command number, and getCommandInfo fills in the rest.
    juce::ApplicationCommandInfo manage (204), download (208);
    shared->getCommands().getCommandInfo (204, manage);
    shared->getCommands().getCommandInfo (208, download);
    EXPECT_EQ (manage.shortName, "Manage Plugins");
    EXPECT_EQ (manage.description, "Manage the plugin list");
    EXPECT_EQ (manage.categoryName, "General");
    EXPECT_EQ (download.shortName, "Download Plugins");
    // The manager must lead to this same command object, or menus and shortcuts would not reach
    // it.
    EXPECT_EQ (shared->getCommandManager().getFirstCommandTarget (204), &shared->getCommands());

    {
        // Static, so that the lambda can count without a capture. The hook puts the earlier opener
        // back at the end of the scope, and no real window is opened.
        static int opened = 0;
        const fervor::test::ScopedHook opener (MySharedData::pluginListWindowOpener, [] { ++opened; });
        EXPECT_TRUE (shared->getCommands().perform (juce::ApplicationCommandTarget::InvocationInfo (204)));
        EXPECT_EQ (opened, 1);
    }

    EXPECT_TRUE (shared->getCommands().perform (juce::ApplicationCommandTarget::InvocationInfo (208)));   // empty address: nothing opens
    // 205 is not among the two listed commands, so it is reported as not handled.
    EXPECT_FALSE (shared->getCommands().perform (juce::ApplicationCommandTarget::InvocationInfo (205)));
}

TEST_F (SharedDataServicesTest, DeviceChangeWithoutARunningDeviceKeepsTheSharedSetup)
{
    auto shared = getSharedData();
    // Known values to start from; they must outlast the notification below.
    shared->setDeviceSetupRateAndBlockSize (48000.0, 256);

    // No sound card here: the device manager has no running device, so its sample rate is 0.
    auto& manager = shared->getDeviceManager();
    // Makes sure of the situation under test: with a running device its real rate would be taken
    // over, and the checks below would mean something else.
    ASSERT_EQ (manager.getAudioDeviceSetup().sampleRate, 0.0);
    // Called directly, so the result can be checked at once without pumping messages. Taking over
    // the manager's rate here would replace 48000 by 0.
    shared->changeListenerCallback (&manager);

    EXPECT_EQ (shared->getSampleRate(), 48000.0);
    EXPECT_EQ (shared->getBlockSize(), 256);
    EXPECT_EQ (shared->getDeviceSetup().sampleRate, 48000.0);
}

namespace
{
/** Opens the standalone program's devices the way its start-up does, on our own device type.
    Call it once per shared object. */
juce::AudioIODevice* openDevicesOnTestType (MySharedData& shared)
{
    // Added before anything asks for the device types, so the platform's own are never scanned.
    auto& manager = shared.getDeviceManager();
    // The manager takes ownership of the device type.
    manager.addAudioDeviceType (std::make_unique<fervor::test::TestAudioDeviceType>());

    shared.initAudioDevice (2, 2);
    // Null if no device opened. The device belongs to the manager, so the pointer must not be used
    // once the shared object is gone or another device is opened.
    return manager.getCurrentAudioDevice();
}
} // namespace

TEST_F (SharedDataServicesTest, WithoutSavedDevicesTheDefaultsOpenWithTwoChannelsEach)
{
    auto shared = getSharedData();
    auto* device = openDevicesOnTestType (*shared);

    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getName(), "Test Device A");
    EXPECT_EQ (device->getActiveOutputChannels().countNumberOfSetBits(), 2);
    EXPECT_EQ (device->getActiveInputChannels().countNumberOfSetBits(), 2);
    // The shared setup has to follow the device that really opened, since nothing was saved that
    // could supply a rate or block size.
    EXPECT_EQ (shared->getDeviceSetup().sampleRate, device->getCurrentSampleRate());
    EXPECT_EQ (shared->getDeviceSetup().bufferSize, device->getCurrentBufferSizeSamples());
}

TEST_F (SharedDataServicesTest, DeviceSetupIsSavedAtShutDownAndRestoredAtStart)
{
    {
        // The scope ends the first run: the setup is written when the shared object goes, not when
        // the device is changed.
        auto shared = getSharedData();
        ASSERT_NE (openDevicesOnTestType (*shared), nullptr);

        auto& manager = shared->getDeviceManager();
        auto setup = manager.getAudioDeviceSetup();
        // B with 96000 Hz and 256 samples is set by hand because A is what opens by default, so
        // finding B after the restart proves that it was restored.
        setup.outputDeviceName = setup.inputDeviceName = "Test Device B";
        setup.sampleRate = 96000.0;
        setup.bufferSize = 256;
        // An empty string means success. The second argument marks the setup as the user's choice;
        // the device manager gives back as its saved state what was chosen in this way.
        ASSERT_TRUE (manager.setAudioDeviceSetup (setup, true).isEmpty());
    }

    auto shared = getSharedData();
    // Checked before any device is opened, so this is the text that the first run left behind.
    ASSERT_TRUE (shared->getSettings().getValue ("DEVICESETUP").contains ("Test Device B"));

    // The new shared object has a new device manager, which does not know the test device type
    // until it is added again.
    auto* device = openDevicesOnTestType (*shared);
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getName(), "Test Device B");
    EXPECT_EQ (device->getCurrentSampleRate(), 96000.0);
    EXPECT_EQ (device->getCurrentBufferSizeSamples(), 256);
    EXPECT_EQ (shared->getDeviceSetup().sampleRate, 96000.0);
    EXPECT_EQ (shared->getDeviceSetup().bufferSize, 256);
}

TEST_F (SharedDataServicesTest, UnusableSavedDevicesFallBackToTheDefaults)
{
    // The first and third rows name Test Device B, which exists, so opening A shows that the wrong
    // root tag or the cut text was refused as a whole. The second is well formed but names devices
    // that are not there.
    const char* savedStates[] = {
        R"(<FOREIGN deviceType="Test Audio" audioOutputDeviceName="Test Device B" audioInputDeviceName="Test Device B"/>)",
        R"(<DEVICESETUP deviceType="Test Audio" audioOutputDeviceName="Gone" audioInputDeviceName="Gone"/>)",
        R"(<DEVICESETUP deviceType="Test Audio" audioOutputDeviceName="Test Device B")",   // unterminated
        "not xml at all",
    };

    for (const auto* saved : savedStates)
    {
        SCOPED_TRACE (saved);
        // A new object for each text, as the devices may be opened once per object. It goes at the
        // end of the round, before the next one starts.
        auto shared = getSharedData();
        // Has to be set before the devices are opened, because that is when the saved text is
        // read. It also replaces what the previous round may have saved on its way out.
        shared->getSettings().setValue ("DEVICESETUP", juce::String (saved));

        auto* device = openDevicesOnTestType (*shared);
        ASSERT_NE (device, nullptr);
        EXPECT_EQ (device->getName(), "Test Device A");
        EXPECT_EQ (shared->getDeviceSetup().sampleRate, device->getCurrentSampleRate());
    }
}

//==============================================================================
TEST_F (SharedDataServicesTest, ContentPacksUnpackIntoTheDataRoot)
{
    // Put in place beforehand with other text, to show that a pack overwrites a preset that is
    // already there.
    const auto preset = presetsFolder.getChildFile ("Synth/Pack/Lead.fx");
    preset.create();
    preset.replaceWithText ("old");

    // One archive with entries for two content folders, so both have to arrive from a single pack.
    writeZip (userDataFolder.getChildFile ("a.zip"), { { "Presets/Synth/Pack/Lead.fx", "new" },
                                                       { "SampleBanks/Piano/C4.wav", "wave" } });
    writeZip (userDataFolder.getChildFile ("b.ZIP"), { { "Presets/b.fx", "b" } });
    userDataFolder.getChildFile ("broken.zip").replaceWithText ("not a zip archive");

    // Unpacking is done by the time this returns, so the files can be checked without pumping
    // messages.
    auto shared = getSharedData();

    EXPECT_EQ (preset.loadFileAsString(), "new");
    EXPECT_EQ (sampleBanksFolder.getChildFile ("Piano/C4.wav").loadFileAsString(), "wave");
    // An unpacked archive is removed, so the next start does not unpack it again over later
    // changes.
    EXPECT_FALSE (userDataFolder.getChildFile ("a.zip").exists());

    EXPECT_TRUE (userDataFolder.getChildFile ("b.ZIP").existsAsFile());   // upper-case extension: left alone
    EXPECT_FALSE (presetsFolder.getChildFile ("b.fx").exists());

    // A broken archive is set aside instead of being retried at every start.
    EXPECT_TRUE (userDataFolder.getChildFile ("broken.zip.failed").existsAsFile());
    // The working folder must be gone even though one archive failed.
    EXPECT_FALSE (userDataFolder.getChildFile (".unpacking").exists());
}

TEST_F (SharedDataServicesTest, ContentPacksThatReachBeyondContentChangeNothing)
{
    // Settings, user file, plug-in list, a climb out of the data root after a good entry, a name
    // that is not UTF-8 (it sent the framework into endless recursion at every start), and
    // entries in a content folder that are not content.
    MySharedData::getSettingsFile().create();
    MySharedData::getSettingsFile().replaceWithText ("<PROPERTIES/>");
    const auto settingsBefore = MySharedData::getSettingsFile().loadFileAsString();

    const char* fixtures[] = { "pack_settings.zip", "pack_user_file.zip", "pack_plugin_list.zip",
                               "pack_half_bad.zip", "pack_invalid_name.zip" };

    for (const auto* name : fixtures)
    {
        const auto bytes = fervor::test::fixtureBytes ((juce::String ("outside_input/") + name).toRawUTF8());
        // A fixture that could not be read would give an empty archive, which could be set aside
        // merely for being broken and would prove nothing about its entries.
        ASSERT_GT (bytes.getSize(), 0u) << name;
        userDataFolder.getChildFile (name).replaceWithData (bytes.getData(), bytes.getSize());
    }

    // Each archive holds a single entry, so its refusal can be laid to that path alone: a script,
    // a program inside a plug-in bundle, a hidden file, an absolute path, a climb written with
    // backslashes, and a file without an extension.
    const std::pair<const char*, juce::String> built[] = {
        { "program.zip",   "Presets/Fervor Synth/run.sh" },
        { "bundle.zip",    "SampleBanks/Thing.vst3/Contents/x86_64-linux/Thing.so" },
        { "hidden.zip",    "Presets/.hidden.fx" },
        { "absolute.zip",  "/Presets/abs.fx" },
        { "backslash.zip", "Presets\\..\\..\\win.fx" },
        { "maps.zip",      "Midi Maps/Fervor Synth" },
    };

    for (const auto& [archive, path] : built)
        writeZip (userDataFolder.getChildFile (archive), { { path, "x" } });

    {
        // The scope closes the object before the folder is examined, so files written at shut-down
        // are covered as well.
        auto shared = getSharedData();
        EXPECT_EQ (shared->getApiBaseAddress(), "");
    }

    // The suffix is added to the full name, as in "pack_settings.zip.failed", and the renamed file
    // no longer ends in ".zip".
    for (const auto* name : fixtures)
        EXPECT_TRUE (userDataFolder.getChildFile (juce::String (name) + ".failed").existsAsFile()) << name;

    for (const auto& entry : built)
        EXPECT_TRUE (userDataFolder.getChildFile (juce::String (entry.first) + ".failed").existsAsFile()) << entry.first;

    EXPECT_FALSE (MySharedData::getUserFile().loadFileAsString() == "x");
    EXPECT_FALSE (MySharedData::getPluginListFile().loadFileAsString().contains ("/tmp/x.vst3"));
    // This good entry stands before the bad one in its archive. Its absence shows that a pack is
    // refused as a whole and not unpacked up to the first bad path.
    EXPECT_FALSE (presetsFolder.getChildFile ("Fervor Synth/Good.fx").exists());
    EXPECT_FALSE (presetsFolder.getChildFile ("Fervor Synth/run.sh").exists());
    // Two levels above the data folder, outside everything a pack may write to.
    EXPECT_FALSE (userDataFolder.getParentDirectory().getParentDirectory().getChildFile ("escape.fx").exists());
    EXPECT_FALSE (userDataFolder.getChildFile (".unpacking").exists());
}

TEST_F (SharedDataServicesTest, ContentPacksNeverCreateLinks)
{
    const auto scratch = juce::File::createTempFile ("links");
    scratch.createDirectory();
    const auto link = scratch.getChildFile ("link");
    // The target is a file that exists on a Linux system, so a link that got through would also
    // pass for an existing file.
    ASSERT_TRUE (juce::File::createSymbolicLink (link, "/etc/passwd", true));

    {
        // The zip builder stores a symbolic link as a link entry and not as the contents of its
        // target. The block closes the stream, so the archive is complete before the start-up
        // reads it.
        juce::ZipFile::Builder builder;
        builder.addFile (link, 0, "Presets/link.fx");
        juce::FileOutputStream out (userDataFolder.getChildFile ("links.zip"));
        ASSERT_TRUE (builder.writeToStream (out, nullptr));
    }

    auto shared = getSharedData();
    // Both questions are needed: exists follows a link, so on its own it would miss one whose
    // target is absent.
    EXPECT_FALSE (presetsFolder.getChildFile ("link.fx").isSymbolicLink());
    EXPECT_FALSE (presetsFolder.getChildFile ("link.fx").exists());
    scratch.deleteRecursively();
}

TEST_F (SharedDataServicesTest, FolderScansSkipNamesThatAreNotText)
{
    // A file whose name is not UTF-8, left by another program: the preset scan passes it by.
    const auto folder = presetsFolder.getChildFile ("Scan");
    folder.createDirectory();
    folder.getChildFile ("Good.fx").replaceWithText ("<Preset/>");
    // The bytes C1 and FF cannot occur in UTF-8. The path is put together as a std::string and
    // opened by the system call, so the bytes reach the disk unchanged.
    const auto badPath = folder.getFullPathName().toStdString() + "/\xc1\xff.fx";
    const auto fd = ::open (badPath.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE (fd, 0);
    ::close (fd);

    // The bad name also ends in ".fx", so it is the name's encoding and not the pattern that keeps
    // it out of the result.
    const auto found = SafeDirectory::findChildren (presetsFolder, SafeDirectory::files, true, "*.fx");
    ASSERT_EQ (found.size(), 1);
    EXPECT_EQ (found[0].getFileName(), "Good.fx");
    EXPECT_TRUE (SafeDirectory::hasAnyEntry (folder));

    ::unlink (badPath.c_str());   // the framework's own recursive delete would trip over it
}

//==============================================================================
TEST_F (SharedDataServicesTest, CrashLogHasWindowsLineEndsAndIsReplaced)
{
    const auto log = MySharedData::getCrashLogFile();

    // A null argument is accepted, so the log can be written without a real crash.
    MySharedData::writeCrashLog (nullptr);
    ASSERT_TRUE (log.existsAsFile());

    juce::MemoryBlock bytes;
    log.loadFileAsData (bytes);
    const juce::String text = bytes.toString();
    EXPECT_GT (text.length(), 0);
    // Nothing to trim means no blank line or space at either end of the log.
    EXPECT_EQ (text, text.trim());
    EXPECT_NE (text.indexOf ("\r\n"), -1);
    EXPECT_EQ (text.replace ("\r\n", "").indexOfChar ('\n'), -1);   // no bare line feeds

    // Known text in the old log shows that a new one replaces it and is not appended.
    log.replaceWithText ("an older crash");
    MySharedData::writeCrashLog (nullptr);
    EXPECT_EQ (log.loadFileAsString().indexOf ("an older crash"), -1);
}

//==============================================================================
namespace
{
// The signals that a crash handler takes over.
constexpr int crashSignals[] = { SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGSYS };

// Serves as a marker: its address tells whether a signal still has the handler that the test put
// there.
void sentinelHandler (int) {}

/** Installs the sentinel for every crash signal and puts the earlier handlers back when it goes. */
struct SentinelCrashHandlers
{
    // Each sigaction call sets the sentinel and stores the handler it displaces, all in one step.
    SentinelCrashHandlers()
    {
        // The word struct is needed because a function has the same name. The braces clear the
        // remaining fields, so no flags are set.
        struct sigaction sentinel {};
        sentinel.sa_handler = sentinelHandler;
        sigemptyset (&sentinel.sa_mask);

        for (size_t i = 0; i < std::size (crashSignals); ++i)
            sigaction (crashSignals[i], &sentinel, &previous[i]);
    }

    ~SentinelCrashHandlers()
    {
        for (size_t i = 0; i < std::size (crashSignals); ++i)
            sigaction (crashSignals[i], &previous[i], nullptr);
    }

    // Passing null for the new action just reads the current one, so counting changes nothing.
    static int countStillInstalled()
    {
        int n = 0;

        for (auto signal : crashSignals)
        {
            struct sigaction current {};
            sigaction (signal, nullptr, &current);
            n += current.sa_handler == sentinelHandler ? 1 : 0;
        }

        return n;
    }

    // Runs parallel to crashSignals: the handler at one position belongs to the signal at the same
    // position.
    struct sigaction previous[std::size (crashSignals)] {};
};

// Stands for an application's factory where a function pointer that is not null is wanted; it
// creates nothing.
juce::JUCEApplicationBase* noApplication() { return nullptr; }
} // namespace

TEST_F (SharedDataServicesTest, PluginProcessKeepsItsCrashHandlers)
{
    // A test process is no framework application and made no processor for a plug-in wrapper,
    // like a plug-in inside a host that is not built with the framework.
    ASSERT_FALSE (MySharedData::runsAsStandaloneProgram());

    const SentinelCrashHandlers sentinel;
    {
        auto shared = getSharedData();
        EXPECT_EQ (SentinelCrashHandlers::countStillInstalled(), (int) std::size (crashSignals));
    }
    // Counted again after the shared object is gone, because its shut-down must not change the
    // host's handlers either.
    EXPECT_EQ (SentinelCrashHandlers::countStillInstalled(), (int) std::size (crashSignals));
}

TEST_F (SharedDataServicesTest, OnlyTheStandaloneProgramInstallsTheCrashHandler)
{
    // Declared before the shared object, so it is destroyed after it and the process gets its
    // earlier handlers back last.
    const SentinelCrashHandlers sentinel;
    // Replaced before the shared object is made, because the decision about the crash handler
    // falls at start-up. TearDown restores the check.
    MySharedData::runsAsStandaloneProgram = [] { return true; };

    auto shared = getSharedData();
    // All six signals must have been taken over; one sentinel left in place would be counted.
    EXPECT_EQ (SentinelCrashHandlers::countStillInstalled(), 0);
}

TEST_F (SharedDataServicesTest, StandaloneProgramIsAnApplicationWithTheStandaloneWrapper)
{
    using Wrapper = juce::AudioProcessor::WrapperType;
    struct Case { bool application; Wrapper wrapper; bool standalone; const char* what; };
    // Neither sign is enough alone: a plug-in can share a process with a framework application,
    // and an application may have made no processor. The last row has both and is the one that
    // counts as standalone.
    const Case cases[] = {
        { false, Wrapper::wrapperType_Undefined,  false, "a test process" },
        { false, Wrapper::wrapperType_VST3,       false, "a plug-in in a host" },
        { true,  Wrapper::wrapperType_VST3,       false, "a plug-in sharing the framework of a host built with it" },
        { true,  Wrapper::wrapperType_Undefined,  false, "a framework application that made no processor" },
        { true,  Wrapper::wrapperType_Standalone, true,  "the standalone program" },
    };

    // The check reads these two framework globals, so faking them is enough to play each kind of
    // process.
    const auto savedCreateInstance = juce::JUCEApplicationBase::createInstance;
    const auto savedWrapper = juce::PluginHostType::jucePlugInClientCurrentWrapperType;

    for (const auto& c : cases)
    {
        juce::JUCEApplicationBase::createInstance = c.application ? noApplication : nullptr;
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = c.wrapper;
        const bool standalone = MySharedData::runsAsStandaloneProgram();
        // Put back before the expectation, so the made-up values are in force just for the one
        // call.
        juce::JUCEApplicationBase::createInstance = savedCreateInstance;
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = savedWrapper;

        EXPECT_EQ (standalone, c.standalone) << c.what;
    }
}

//==============================================================================
TEST_F (SharedDataServicesTest, MidiMonitorRingStartsWithNoteOnsAndWraps)
{
    MidiMonitorRing ring;
    // The write index is the slot that the next event goes to.
    EXPECT_EQ (ring.getWriteIndex(), 0);
    EXPECT_EQ (ring.getNumEntries(), 20);

    for (const auto& m : ring.getEntries())
    {
        ASSERT_TRUE (m.isNoteOn());
        EXPECT_EQ (m.getChannel(), 1);
        EXPECT_EQ (m.getNoteNumber(), 1);
        EXPECT_EQ (m.getVelocity(), 127);
    }

    // 25 events in 20 slots: the last five overwrite slots 0 to 4 and the index ends at 25 - 20 =
    // 5. Slot 4 then holds controller 24, and slot 5 still holds controller 5, the oldest one
    // left.
    for (int i = 0; i < 25; ++i)
        ring.write (juce::MidiMessage::controllerEvent (2, i, 64));

    EXPECT_EQ (ring.getWriteIndex(), 5);
    EXPECT_EQ (ring.getEntry (4).getControllerNumber(), 24);   // the newest, just before the index
    EXPECT_EQ (ring.getEntry (5).getControllerNumber(), 5);
    for (int outside : { 20, -1 })   // outside the ring: an empty message
    {
        EXPECT_TRUE (ring.getEntry (outside).isSysEx());
        EXPECT_EQ (ring.getEntry (outside).getSysExDataSize(), 0);
    }

    // Longer than the three bytes of a channel message, so it shows that the ring also takes
    // events of greater length. It lands in slot 5, where the index stood.
    const juce::uint8 sysex[] = { 1, 2, 3, 4, 5, 6, 7, 8 };
    ring.write (juce::MidiMessage::createSysExMessage (sysex, (int) sizeof (sysex)));
    EXPECT_TRUE (ring.getEntry (5).isSysEx());

    ring.write (juce::MidiMessage::channelPressureChange (3, 99));
    // The next slot is intact after the long event, so that event took one slot and moved the
    // index by one.
    EXPECT_TRUE (ring.getEntry (6).isChannelPressure());
    EXPECT_EQ (ring.getEntry (6).getChannelPressureValue(), 99);
}

TEST_F (SharedDataServicesTest, MidiMonitorReaderNeverSeesHalfAnEvent)
{
    // Writers keep note number and velocity equal; a reader checks every entry it sees.
    MidiMonitorRing ring;
    std::atomic<bool> stop { false };
    std::atomic<int> broken { 0 };

    auto writer = [&] (int channel)
    {
        for (int i = 0; ! stop; ++i)
        {
            // Runs from 1 to 127 and starts over: i = 126 gives 127 and i = 127 gives 1. Zero is
            // left out because a note-on with velocity 0 counts as a note-off.
            const int v = 1 + i % 127;
            ring.write (juce::MidiMessage::noteOn (channel, v, (juce::uint8) v));
        }
    };

    // Two writers on different channels, so writing is contended as well as reading.
    std::thread w1 (writer, 1), w2 (writer, 2);

    for (int round = 0; round < 20000; ++round)
    {
        // Goes round all twenty slots while the writers move through them, so reads and writes
        // keep meeting in the same slot.
        const auto m = ring.getEntry (round % 20);
        // The ring's starting entries have note 1 and velocity 127, which are not equal. They may
        // still be seen before the first writes and are no sign of a mixed event.
        const bool initial = m.getChannel() == 1 && m.getNoteNumber() == 1 && m.getVelocity() == 127;
        if (! m.isNoteOn() || (! initial && m.getNoteNumber() != m.getVelocity()))
            ++broken;
    }

    // The writers loop until this is set, so it must come before the joins. Mismatches are counted
    // and not asserted in the loop, as leaving the test with unjoined threads would end the
    // process.
    stop = true;
    w1.join();
    w2.join();
    EXPECT_EQ (broken.load(), 0);
}

TEST_F (SharedDataServicesTest, SharedObjectRecordsMonitorEvents)
{
    auto shared = getSharedData();
    shared->writeMidiMonitor (juce::MidiMessage::noteOn (3, 61, (juce::uint8) 99));

    const auto events = shared->getMidiMonitorEvents();
    // The full ring is returned even after one write; the other slots still hold the starting
    // note-ons. Events come in slot order, so the first one written is at position 0.
    ASSERT_EQ (events.size(), 20);
    EXPECT_EQ (events[0].getNoteNumber(), 61);
    EXPECT_EQ (shared->getMidiMonitor().getWriteIndex(), 1);
}
