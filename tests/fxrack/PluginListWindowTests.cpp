/*
 * Drives the plug-in list window through real scans of small test bundles and checks what ends up
 * in the shared list, the blacklist and the crash record. Windows are created with plain new or by
 * the manage command and closed through the list of open windows. Since that shared data can
 * outlive a test, the fixture clears its traces both before and after. Scans advance while the
 * message loop runs, so the tests pump it rather than block. The last tests look at bundles that
 * crash or hang, which need a scanner working in a child process.
 */
#include <gtest/gtest.h>

#include "FxrackTestSupport.h"
#include "core/ForkedPluginScanner.h"
#include "core/SharedCommands.h"
#include "fxrack/views/PluginListWindow.h"
#include "gui_kit/StyleSheet.h"

using fervor::test::pumpUntil;

namespace
{
// Climbs from the binary to its bundle. In the VST3 layout the binary lies in
// Name.vst3/Contents/<architecture>/, so the three parents are the architecture folder, Contents
// and the bundle itself.
juce::File fixtureBundle()
{
    return juce::File (FXRACK_FIXTURE_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();
}

// The pointer is borrowed from the format manager, so it must not be deleted or used after the
// shared data has gone. Null means that no format called "VST3" is registered.
juce::AudioPluginFormat* vst3Format (MySharedData& shared)
{
    for (auto* format : shared.pluginFormatManager.getFormats())
        if (format->getName() == "VST3")
            return format;

    return nullptr;
}

bool listsFixture (MySharedData& shared)
{
    const auto types = shared.knownPluginList.getTypes();
    return std::any_of (types.begin(), types.end(), [] (const auto& d) { return d.name == "FxrackFixture"; });
}

class PluginListWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        shared = getSharedData();
        // A path left in the crash record would be blacklisted by the next scan, and a blacklisted
        // fixture would be skipped, so both are emptied before a test scans.
        MySharedData::getCrashedPluginsListFile().deleteFile();
        shared->knownPluginList.clearBlacklistedFiles();
        removeFixture();
    }

    void TearDown() override
    {
        // The scanner's closing report ("Scan complete") is an alert that deletes itself.
        if (auto* modal = juce::ModalComponentManager::getInstanceWithoutCreating())
            modal->cancelAllModalComponents();
        // Cancelled modal components finish by way of the message queue. Draining it lets the
        // alert go before the windows are closed.
        fervor::test::drainMessageQueue();

        // The close button takes the window out of this list, so the loop ends. It also disposes
        // of the windows that the tests create with new and don't delete.
        while (! PluginListWindow::getOpenWindows().isEmpty())
            PluginListWindow::getOpenWindows().getLast()->closeButtonPressed();

        MySharedData::getCrashedPluginsListFile().deleteFile();
        shared->knownPluginList.clearBlacklistedFiles();
        removeFixture();
    }

    void removeFixture()
    {
        // getTypes() returns a copy, so removing entries from the list inside the loop doesn't
        // disturb the iteration. Whatever has the VST3 format goes, not just the fixture.
        for (const auto& d : shared->knownPluginList.getTypes())
            if (d.pluginFormatName == "VST3")
                shared->knownPluginList.removeType (d);
    }

    /** Scans bundles (the fixture's by default) through the window's list and waits until the
        scan has finished. */
    static bool scanFixture (PluginListWindow& window, MySharedData& shared,
                             const juce::StringArray& bundles = { fixtureBundle().getFullPathName() })
    {
        auto* format = vst3Format (shared);

        // False stands for a missing format as well as for a scan still running at the limit.
        // Success says nothing about what was found, so callers check the list themselves.
        if (format == nullptr)
            return false;

        auto& list = window.getListComponent();
        list.scanFor (*format, bundles);
        return pumpUntil ([&] { return ! list.isScanning(); }, 60000);
    }

    std::shared_ptr<MySharedData> shared;
};
} // namespace

TEST_F (PluginListWindowTest, ManagePluginsOpensANewWindowEachTimeAndEachLetsGoOfTheSharedData)
{
    // Taken as a baseline because the fixture, and possibly others, already hold the data. Each
    // open window should add exactly one holder.
    const auto holders = shared.use_count();

    ASSERT_TRUE (shared->getCommands().perform (juce::ApplicationCommandTarget::InvocationInfo (MySharedData::managePluginsCommand)));
    ASSERT_TRUE (shared->getCommands().perform (juce::ApplicationCommandTarget::InvocationInfo (MySharedData::managePluginsCommand)));

    // A reference to the live list, so its size follows the windows as they close below.
    const auto& open = PluginListWindow::getOpenWindows();
    ASSERT_EQ (open.size(), 2);
    EXPECT_EQ (shared.use_count(), holders + 2);

    auto& window = *open[0];
    EXPECT_EQ (window.getName(), "Available Plugins");
    EXPECT_TRUE (window.isOnDesktop());
    EXPECT_TRUE (window.isAlwaysOnTop());
    EXPECT_EQ (window.getTitleBarHeight(), PluginListWindow::titleBarHeight);
    EXPECT_NE (window.getCloseButton(), nullptr);
    EXPECT_EQ (window.getMinimiseButton(), nullptr);
    EXPECT_EQ (window.findColour (juce::ResizableWindow::backgroundColourId), window.findColour (Palette::background));

    // Closing the later window first leaves the other one at index 0.
    open[1]->closeButtonPressed();
    EXPECT_EQ (open.size(), 1);
    EXPECT_EQ (shared.use_count(), holders + 1);
    open[0]->closeButtonPressed();
    EXPECT_TRUE (open.isEmpty());
    EXPECT_EQ (shared.use_count(), holders);
}

TEST_F (PluginListWindowTest, TheWindowScansTheTestPluginIntoTheSharedList)
{
    auto* window = new PluginListWindow();
    // Without this check, a fixture left in the list would make the later expectation pass without
    // a scan.
    ASSERT_FALSE (listsFixture (*shared));

    ASSERT_TRUE (scanFixture (*window, *shared));
    EXPECT_TRUE (listsFixture (*shared));

    // A scan that returned leaves nothing in the crash record.
    EXPECT_TRUE (MySharedData::getCrashedPluginsListFile().loadFileAsString().trim().isEmpty());

    // The effect menus offer it from now on.
    const auto effects = shared->getEffectPluginList();
    EXPECT_TRUE (std::any_of (effects.begin(), effects.end(), [] (const auto& d) { return d.name == "FxrackFixture"; }));
}

TEST_F (PluginListWindowTest, APluginThatCrashedAScanIsSkippedByTheNextOne)
{
    // What the scanner leaves behind when a plug-in takes the program down while it is loaded.
    const auto bundle = fixtureBundle().getFullPathName();
    // The record holds the path just as the scan is given it, which lets the two be matched.
    ASSERT_TRUE (MySharedData::getCrashedPluginsListFile().replaceWithText (bundle));

    auto* window = new PluginListWindow();
    ASSERT_TRUE (scanFixture (*window, *shared));

    EXPECT_FALSE (listsFixture (*shared));
    EXPECT_TRUE (shared->knownPluginList.getBlacklistedFiles().contains (bundle));

    // Once the user clears the blacklist, the plug-in is scanned again.
    shared->knownPluginList.clearBlacklistedFiles();
    // Clearing the blacklist alone isn't enough here: a path still in the record would be put back
    // on it by the next scan.
    MySharedData::getCrashedPluginsListFile().deleteFile();
    ASSERT_TRUE (scanFixture (*window, *shared));
    EXPECT_TRUE (listsFixture (*shared));
}

TEST_F (PluginListWindowTest, APluginThatCrashesWhileScannedLeavesTheProgramRunningAndIsBlacklisted)
{
    if (! ForkedPluginScanner::scansInChildProcess)
        GTEST_SKIP() << "this build scans in its own process";

    const juce::String crasher (FXRACK_CRASHER_BUNDLE);
    // A wrong path would also add nothing to the list, so the bundle's presence is settled before
    // its failure is taken for a crash.
    ASSERT_TRUE (juce::File (crasher).isDirectory());

    // Loaded in this process, the crasher would end the test run here.
    auto* window = new PluginListWindow();
    // The crasher goes first: finding the fixture afterwards shows that the scan went on past the
    // crash.
    ASSERT_TRUE (scanFixture (*window, *shared, { crasher, fixtureBundle().getFullPathName() }));

    EXPECT_TRUE (listsFixture (*shared));
    EXPECT_TRUE (shared->knownPluginList.getBlacklistedFiles().contains (crasher));
    EXPECT_TRUE (MySharedData::getCrashedPluginsListFile().loadFileAsString().trim().isEmpty());
}

TEST_F (PluginListWindowTest, AScanThatHangsIsEndedAtItsTimeOutAndAScanThatWorksReturnsTheDescriptions)
{
    if (! ForkedPluginScanner::scansInChildProcess)
        GTEST_SKIP() << "this build scans in its own process";

    auto* format = vst3Format (*shared);
    ASSERT_NE (format, nullptr);

    // The argument is the time-out that ends the scan of the hanging bundle. The second scanner
    // below uses its default, which must leave a working bundle enough time.
    ForkedPluginScanner scanner (500);
    juce::OwnedArray<juce::PluginDescription> found;

    EXPECT_FALSE (scanner.findPluginTypesFor (*format, found, FXRACK_HANGER_BUNDLE));
    // The array is reused by the second scanner, so it has to be empty here for the count of 1
    // below to be that scanner's alone.
    EXPECT_TRUE (found.isEmpty());

    ForkedPluginScanner patient;
    EXPECT_TRUE (patient.findPluginTypesFor (*format, found, fixtureBundle().getFullPathName()));
    ASSERT_EQ (found.size(), 1);
    EXPECT_EQ (found[0]->name, "FxrackFixture");
    EXPECT_EQ (found[0]->pluginFormatName, "VST3");
    EXPECT_EQ (found[0]->fileOrIdentifier, fixtureBundle().getFullPathName());
}
