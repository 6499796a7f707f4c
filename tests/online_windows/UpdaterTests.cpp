// The updater window: installed against available versions in the action buttons, installer
// files named by their links inside "Updates" only, old installers cleared by age, downloads that
// are shown and never run, and a service that answers with nothing asked less and less often.

#include "online_windows/OnlineWindowsTestSupport.h"
#include "online/windows/AutoUpdaterUI.h"
#include "online/windows/InstallerFileForLink.h"
#include "support/ScopedHook.h"

namespace
{
using namespace fervor::test;
using Reply = FakeWebService::Reply;

// The time the updater sees. It moves only when a test assigns it, so ages and waiting times are
// exact.
juce::Time fixedNow;
juce::Time testClock() { return fixedNow; }

// The hooks are members, so they are in place before SetUp runs and last until after TearDown; no
// window made by a test sees the real clock or the real revealer.
class Updater : public OnlineWindowTest
{
protected:
    void SetUp() override
    {
        OnlineWindowTest::SetUp();
        updatesFolder.createDirectory();
        // Starts at the real time because the file system stamps new files with it; a file made by
        // a test is then practically of age zero.
        fixedNow = juce::Time::getCurrentTime();
        // The list is static and outlives each test, so it is emptied here.
        revealed().clear();
    }

    static juce::StringArray& revealed() { static juce::StringArray files; return files; }

    juce::String link (const juce::String& name) const { return server.baseAddress() + "files/" + name; }

    const ScopedHook<juce::Time()> clock { AutoUpdaterUI::clock, testClock };
    // Records the path and reports success without touching the file.
    const ScopedHook<bool (const juce::File&)> revealer { AutoUpdaterUI::installerRevealer, [] (const juce::File& file) { revealed().add (file.getFullPathName()); return true; } };
};

TEST_F (Updater, InstallerFilesStayInsideTheUpdatesFolder)
{
    // A folder with content that has the name of an installer; the last link in the table points
    // at it.
    updatesFolder.getChildFile ("Folder.exe").createDirectory();
    updatesFolder.getChildFile ("Folder.exe").getChildFile ("keep.txt").replaceWithText ("x");

    // An empty name means that the link must be refused. Escapes count as decoded before the name
    // is taken: "a%2F..%2F..%2Fescape.exe" reads as "a/../../escape.exe", of which only the last
    // part, "escape.exe", is kept. The backslash is a separator too, a plus becomes a space and
    // the query is dropped.
    const struct { const char* link; const char* name; } cases[] = {
        { "https://h.example/files/Setup%20Tool.exe",        "Setup Tool.exe" },
        { "https://h.example/files/Plus+Name.pkg?token=1",    "Plus Name.pkg" },
        { "https://h.example/a%2F..%2F..%2Fescape.exe",       "escape.exe" },
        { "https://h.example/a/b%5C..%5Cback.exe",            "back.exe" },
        { "https://h.example/files/..",                       "" },
        { "https://h.example/files/%2E%2E",                   "" },
        { "https://h.example/files/.",                        "" },
        { "https://h.example/",                               "" },
        { "https://h.example/files/~root",                    "" },
        { "https://h.example/files/Folder.exe",               "" },
    };

    for (const auto& c : cases)
    {
        const auto file = installerFileForLink (juce::URL (c.link));

        if (*c.name == 0)
        {
            // A refused link gives an empty File, which callers have to check for before using the
            // result.
            EXPECT_EQ (file, juce::File()) << c.link;
        }
        else
        {
            EXPECT_EQ (file, updatesFolder.getChildFile (c.name)) << c.link;
            EXPECT_EQ (file.getParentDirectory(), updatesFolder) << c.link;
        }
    }

    // The folder in the way stays with its content: the updater deletes files only.
    EXPECT_TRUE (updatesFolder.getChildFile ("Folder.exe").getChildFile ("keep.txt").existsAsFile());
}

// The clearing belongs to the window's construction: each window below lives only within its own
// braces, and no messages are pumped in between.
TEST_F (Updater, OpeningClearsInstallersOlderThanThreeDays)
{
    const auto make = [] (const juce::String& path) { auto f = updatesFolder.getChildFile (path); f.getParentDirectory().createDirectory(); f.replaceWithText ("x"); return f; };
    // One installer lies in a subfolder, so the search has to go deeper than the top level. The
    // .zip file is of the same age but no installer.
    const auto a = make ("a.exe"), b = make ("sub/b.pkg"), c = make ("c.zip");
    // A folder that is named like an installer.
    const auto folder = updatesFolder.getChildFile ("d.exe");
    folder.createDirectory();

    // The later of the two times is used, so that at the second opening both installers are past
    // the three days.
    const auto created = juce::jmax (a.getCreationTime(), b.getCreationTime());

    // Two days on: everything stays.
    fixedNow = created + juce::RelativeTime::days (2);
    { AutoUpdaterUI window (shared->getUserTree()); }
    EXPECT_TRUE (a.existsAsFile());
    EXPECT_TRUE (b.existsAsFile());

    // Three days and a minute on: the installers go, other files and folders stay.
    fixedNow = created + juce::RelativeTime::days (3) + juce::RelativeTime::minutes (1);
    { AutoUpdaterUI window (shared->getUserTree()); }
    EXPECT_FALSE (a.exists());
    EXPECT_FALSE (b.exists());
    EXPECT_TRUE (c.existsAsFile());
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_TRUE (updatesFolder.getChildFile ("sub").isDirectory());
}

TEST_F (Updater, ActionButtonsFollowInstalledAndAvailableVersions)
{
    auto user = shared->getUserTree();
    // The installed version of a product is kept in a child of the user tree named after it; a
    // product without such a child is not installed.
    auto record = [&user] (const char* product, double version) { user.getOrCreateChildWithName (product, nullptr).setProperty ("version", version, nullptr); };
    record ("OldOne", 8.2);
    record ("OldTwo", 8.2);
    record ("Newer", 9.0);
    // This product records its own version 8.27 (as a 32-bit value widened) when it starts.
    shared->getProductTree().setProperty ("version", (double) productVersion, nullptr);
    // 8.27 stored as a float and widened is not equal to the double 8.27 that the service's text
    // gives. The row must still read "Up To Date", so the comparison may not be exact.
    ASSERT_EQ ((double) shared->getProductTree().getProperty ("version"), 8.270000457763672);

    // An installer that is already in the folder turns the offer into "Install".
    updatesFolder.getChildFile ("OldTwo.exe").replaceWithText ("installer");
    updatesFolder.getChildFile ("Absent2.exe").replaceWithText ("installer");
    updatesFolder.getChildFile ("FervorSynth.exe").replaceWithText ("left over");

    struct Row { const char* product; const char* version; const char* file; const char* text; bool enabled; juce::uint32 colour; };
    // OldOne has 8.2 against 8.27 and no file, so it offers "Get Update"; OldTwo differs only by
    // its file and offers "Install". Newer has 9.0 against 8.5, so the older version is a plain
    // "Download", like a product that is not installed. Colour 0 means that the colour is not
    // checked.
    const Row rows[] = {
        { "FervorSynth", "8.27", "FervorSynth.exe", "Up To Date", false, 0 },
        { "OldOne",      "8.27", "OldOne.exe",      "Get Update", true,  0xff008000 },
        { "OldTwo",      "8.27", "OldTwo.exe",      "Install",    true,  0xff0000ff },
        { "Newer",       "8.5",  "Newer.exe",       "Download",   true,  0xffffa500 },
        { "Absent",      "1.0",  "Absent.exe",      "Download",   true,  0xffffa500 },
        { "Absent2",     "1.0",  "Absent2.exe",     "Install",    true,  0xffffa500 },
    };

    juce::StringArray json;
    for (const auto& r : rows)
        json.add ("{\"product\": \"" + juce::String (r.product) + "\", \"version\": \"" + r.version
                  + "\", \"download\": \"" + link (r.file) + "\"}");
    // Served before the window exists, because the window asks for the list by itself.
    server.serve ("updates/get_all_current_versions/", Reply::json ("[" + json.joinIntoString (",") + "]"));

    AutoUpdaterUI window (user);
    ASSERT_TRUE (pumpUntil ([&] { return window.getProductList().getNumChildren() == 6; }));
    EXPECT_EQ (server.requests()[0].field ("OS"), "Windows");

    const auto picture = render (window);
    savePng (picture, "Updater");

    // The rows keep the order of the service's list, so one index serves both the expectations and
    // the buttons.
    for (int j = 0; j < 6; ++j)
    {
        SCOPED_TRACE (rows[j].product);
        auto* button = window.getActionButton (j);
        ASSERT_NE (button, nullptr);
        EXPECT_EQ (button->getButtonText(), rows[j].text);
        EXPECT_EQ (button->isEnabled(), rows[j].enabled);
        if (rows[j].colour != 0)
        {
            EXPECT_EQ (button->findColour (juce::TextButton::buttonColourId), juce::Colour (rows[j].colour));
        }
        // The buttons are in the fourth column: columns are 115 px apart from x = 20, giving 3 *
        // 115 + 20 = 365, and rows 22 px apart from y = 34. Row 2 is therefore at y = 78. The size
        // of 113 x 20 leaves 2 px between neighbours.
        EXPECT_EQ (button->getBounds(), juce::Rectangle<int> (3 * 115 + 20, 34 + 22 * j, 113, 20));

        auto* productLink = window.getLinkButton (j);
        ASSERT_NE (productLink, nullptr);
        EXPECT_EQ (productLink->getButtonText(), rows[j].product);
        EXPECT_EQ (productLink->getURL().toString (true), shared->getWebsiteAddress() + "products/" + rows[j].product);
    }

    // The left-over installer of the version already installed is removed.
    EXPECT_FALSE (updatesFolder.getChildFile ("FervorSynth.exe").exists());

    // What the picture shows: the header, the version cells and the buttons, no checking text.
    const auto background = juce::Colours::transparentBlack;
    EXPECT_GT (pixels::countDiffering (picture, { 20, 10, 115, 20 }, background), 20);     // "Software"
    // A cell has 113 * 20 = 2260 pixels, so more than 1500 means a filled background; text alone,
    // as in the header, needs only a few.
    EXPECT_GT (pixels::countDiffering (picture, { 135, 34, 113, 20 }, background), 1500);  // installed cell
    EXPECT_GT (pixels::countDiffering (picture, { 365, 34 + 22 * 3, 113, 20 }, background), 1500);  // a button
    // The last row ends at 34 + 22 * 5 + 20 = 164 and this strip starts at 170.
    EXPECT_TRUE (pixels::isUniform (picture, { 20, 34 + 22 * 6 + 4, 460, 40 }));                         // nothing below the rows
}

TEST_F (Updater, InstallShowsTheDownloadedFileAndNeverRunsIt)
{
    shared->getUserTree().getOrCreateChildWithName ("OldOne", nullptr).setProperty ("version", 8.2, nullptr);
    server.serve ("updates/get_all_current_versions/",
                  Reply::json ("[{\"product\": \"OldOne\", \"version\": \"8.27\", \"download\": \"" + link ("Old%20One.exe") + "\"}]"));
    // A script that would create a file named "ran" if it were started. The 20 bytes are the text
    // without its terminating null.
    juce::MemoryBlock installer ("#!/bin/sh\ntouch ran\n", 20);
    // The file is served under the decoded and the escaped path, so the download is answered
    // whichever form is looked up.
    server.serve ("files/Old One.exe", Reply::bytes (installer));
    server.serve ("files/Old%20One.exe", Reply::bytes (installer));

    AutoUpdaterUI window (shared->getUserTree());
    window.setVisible (true);
    ASSERT_TRUE (pumpUntil ([&] { return window.getProductList().getNumChildren() == 1; }));
    (void) render (window);
    // This pointer is used again after the download, so the test relies on the row's button not
    // being replaced in the meantime.
    auto* button = window.getActionButton (0);
    ASSERT_EQ (button->getButtonText(), "Get Update");

    window.buttonClicked (button);
    const auto file = updatesFolder.getChildFile ("Old One.exe");
    // The file can exist while data is still arriving, so the end of the download is awaited as
    // well.
    ASSERT_TRUE (pumpUntil ([&] { return file.existsAsFile() && ! window.getWebClient().isDownloading(); }, 20000));
    // Lets the download's report reach the window before the list is checked.
    ASSERT_TRUE (drainMessageQueue (2));

    // The list stays after the download's report, and the row now offers the installer.
    EXPECT_EQ (window.getProductList().getNumChildren(), 1);
    (void) render (window);
    EXPECT_EQ (button->getButtonText(), "Install");

    // The same button now takes the install path, which may only reveal the file: the hook has to
    // see exactly one path.
    window.buttonClicked (button);
    EXPECT_EQ (revealed().joinIntoString ("|"), file.getFullPathName());
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_FALSE (file.getParentDirectory().getChildFile ("ran").exists());
    EXPECT_TRUE (window.isVisible());
}

TEST_F (Updater, AnEmptyVersionListIsAskedForLessAndLessOften)
{
    server.serve ("updates/get_all_current_versions/", Reply::json ("[]"));

    AutoUpdaterUI window (shared->getUserTree());
    window.stopTimer();   // the test drives the timer itself
    // The first request comes from the window itself, without a timer call. It has to be finished
    // before the clock is moved.
    ASSERT_TRUE (waitForRequests (1));
    ASSERT_TRUE (waitUntilIdle (window.getWebClient()));

    // Moves the clock on, runs one timer call and tells whether that led to a new request. The
    // steps add up from call to call, and waiting for the client to be idle makes sure that a
    // request has been counted.
    const auto askAfter = [&] (int ms)
    {
        const int before = server.requestsFor ("updates/get_all_current_versions/");
        fixedNow = fixedNow + juce::RelativeTime::milliseconds (ms);
        window.timerCallback();
        EXPECT_TRUE (waitUntilIdle (window.getWebClient()));
        return server.requestsFor ("updates/get_all_current_versions/") > before;
    };

    // The wait runs from the last request and doubles with each empty answer: 0 + 999 ms is too
    // early and 1 ms more makes 1000. After that 1999 + 1 makes 2000, and 3999 + 1 makes 4000.
    EXPECT_FALSE (askAfter (0));
    EXPECT_FALSE (askAfter (999));
    EXPECT_TRUE (askAfter (1));       // 1 s after the first request
    EXPECT_FALSE (askAfter (1999));
    EXPECT_TRUE (askAfter (1));       // then 2 s
    EXPECT_FALSE (askAfter (3999));
    EXPECT_TRUE (askAfter (1));       // then 4 s
    // The window's own first request and the three that were due; the early timer calls sent none.
    EXPECT_EQ (server.requestsFor ("updates/get_all_current_versions/"), 4);

    const auto picture = render (window);
    savePng (picture, "UpdaterChecking");
    EXPECT_GT (pixels::countDiffering (picture, { 150, 255, 200, 40 }, juce::Colours::transparentBlack), 30);   // " Checking Online ..."
}
} // namespace
