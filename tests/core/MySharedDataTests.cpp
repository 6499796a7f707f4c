/*
 * Drives MySharedData through getSharedData(): who owns the object, what it reads from and writes
 * to the user file and the settings file, and the values it works out from them. The fixture wipes
 * the data root and sets a replaceable static clock before each test, so a test begins without a
 * user file and with writing allowed. File tests put the first holder in an inner scope, because
 * dropping the last holder ends the object and makes the next acquisition read from disk. A holder
 * must not outlive its test, or the next test would get the same object with its old state.
 */
#include <gtest/gtest.h>
#include "core/MySharedData.h"
#include "support/TestHelpers.h"

#include <thread>

namespace
{
// Fixed clock readings in milliseconds on either side of the ten-second limit for writing the user
// file: 60000 is past it, 5000 is within it.
juce::uint32 wellAfterStart()  { return 60000; }
juce::uint32 justAfterStart()  { return 5000; }

/** Each test starts with no shared object alive and no files in the data root, and with a
    clock that allows the user file to be written. */
class SharedDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The clock is a static member, so a value set by one test would otherwise carry over into
        // the next.
        MySharedData::millisecondClock = wellAfterStart;
        juce::Desktop::getInstance();   // created once on the message thread
        // Has to happen before the test's first getSharedData(), which reads the files while it
        // builds the object.
        userDataFolder.deleteRecursively();
    }

    void TearDown() override
    {
        // Runs after the test body's locals are gone, so an object released at the end of the body
        // still sees the clock that the test chose.
        MySharedData::millisecondClock = wellAfterStart;
    }

    static void writeUserFile (const juce::ValueTree& tree)
    {
        MySharedData::getUserFile().getParentDirectory().createDirectory();
        juce::FileOutputStream out (MySharedData::getUserFile());
        out.setPosition (0);
        out.truncate();
        tree.writeToStream (out);
    }

    // Four properties and one child, which UserTreeEditing counts. Both "name" and "user_name" are
    // present so that tests can tell which one getUserName() prefers.
    static juce::ValueTree makeReply()
    {
        juce::ValueTree reply ("reply");
        reply.setProperty ("id", 42, nullptr);
        reply.setProperty ("email", "someone@example.com", nullptr);
        reply.setProperty ("user_name", "someone", nullptr);
        reply.setProperty ("name", "Some One", nullptr);
        reply.appendChild (juce::ValueTree ("Cobblewick").setProperty ("balance", 3.5, nullptr), nullptr);
        return reply;
    }
};
} // namespace

//==============================================================================
TEST_F (SharedDataTest, ConcurrentAcquisitionBuildsOneObjectAndTheLastReleaseEndsIt)
{
    constexpr int numThreads = 8;
    // Sized up front, one slot per thread: each thread writes its own element, so the vector
    // itself needs no lock.
    std::vector<std::shared_ptr<MySharedData>> held (numThreads);
    std::atomic<int> ready { 0 };

    {
        std::vector<std::thread> threads;

        for (int i = 0; i < numThreads; ++i)
            threads.emplace_back ([&, i]
            {
                ++ready;
                // Spins until all eight threads have counted themselves in, so that the
                // acquisitions collide instead of running one after another.
                while (ready < numThreads) {}
                held[(size_t) i] = getSharedData();
            });

        // Joining makes the slots readable from this thread. A std::thread destroyed while still
        // joinable would end the process.
        for (auto& t : threads)
            t.join();
    }

    for (const auto& h : held)
    {
        ASSERT_NE (h, nullptr);
        EXPECT_EQ (h.get(), held.front().get());
    }

    // Eight holders and no ninth: getSharedData() keeps no owning reference of its own, otherwise
    // clearing the vector could not end the object.
    EXPECT_EQ (held.front().use_count(), numThreads);

    // Released with its last holder: a later acquisition builds a new object that reads the
    // user file again.
    held.front()->setUserProperties (makeReply());
    // A weak pointer watches the object without keeping it alive.
    std::weak_ptr<MySharedData> first = held.front();
    held.clear();
    EXPECT_TRUE (first.expired());

    auto second = getSharedData();
    // Nothing called saveUserData(), so the 42 shows that the release wrote the file, which the
    // clock at 60000 permits.
    EXPECT_EQ (second->getUserId(), 42);
}

TEST_F (SharedDataTest, UserFileRoundTrip)
{
    {
        auto shared = getSharedData();
        shared->setUserProperties (makeReply());
        shared->setWindowSize ("Fervor Synth", { 10, 20, 800, 600 });
        shared->setWindowSize ("Multi Band EQ-2", { 0, 0, 300, 200 });
        shared->getProductTree().setProperty ("UISeedColor", "ff123456", nullptr);
        EXPECT_TRUE (shared->saveUserData());
    }

    // The first holder went out of scope above, so this is a new object and every value below has
    // been through the file.
    auto shared = getSharedData();
    EXPECT_EQ (shared->getUserId(), 42);
    EXPECT_TRUE (shared->isLoggedIn());
    EXPECT_EQ (shared->getUserEmail(), "someone@example.com");
    EXPECT_EQ (shared->getUserName(), "Some One");   // "name" before "user_name"
    // Only the size is kept: the position 10, 20 went in and 0, 0 comes back.
    EXPECT_EQ (shared->getWindowSize ("Fervor Synth"), juce::Rectangle<int> (0, 0, 800, 600));
    EXPECT_EQ (shared->getWindowSize ("Multi Band EQ-2"), juce::Rectangle<int> (0, 0, 300, 200));

    // The synth editor's window child is the product child.
    auto product = shared->getProductTree();
    EXPECT_EQ (product.getType().toString(), "FervorSynth");
    // This is 8.27 rounded to a float and widened back to double. Comparing with the double 8.27
    // would fail.
    EXPECT_EQ ((double) product.getProperty ("version"), 8.270000457763672);
    EXPECT_EQ ((int) product.getProperty ("width"), 800);
    EXPECT_EQ (product.getProperty ("UISeedColor").toString(), "ff123456");
    EXPECT_EQ ((double) shared->getUserTree().getChildWithName ("Cobblewick").getProperty ("balance"), 3.5);
    // The test never sets "directory"; the shared object records its last used folder there
    // itself.
    EXPECT_EQ (shared->getUserTree().getProperty ("directory").toString(), shared->getLastUsedFolder().getFullPathName());
}

TEST_F (SharedDataTest, MissingEmptyOrCorruptUserFileGivesAFreshTree)
{
    // The first entry is a marker meaning that no file is made at all; it is never written.
    const juce::String corruptContents[] = { "<missing>", "", "\x07\x01garbage that is not a value tree" };

    for (const auto& contents : corruptContents)
    {
        userDataFolder.deleteRecursively();

        if (contents != "<missing>")
        {
            // The wipe above removed the folders too, and create() makes the parent folders along
            // with the file.
            MySharedData::getUserFile().create();
            MySharedData::getUserFile().replaceWithText (contents);
        }

        MySharedData::millisecondClock = justAfterStart;   // nothing written on release
        auto shared = getSharedData();
        const auto tree = shared->getUserTree();

        // Holds for the missing file as well: the clock forbids saving here, so it is the
        // acquisition that creates the file.
        EXPECT_TRUE (MySharedData::getUserFile().existsAsFile());
        EXPECT_EQ (tree.getType().toString(), "userData");
        EXPECT_EQ (tree.getNumProperties(), 0);
        ASSERT_EQ (tree.getNumChildren(), 1);
        EXPECT_EQ (tree.getChild (0).getType().toString(), "FervorSynth");
        // Without an "id" property the id is -1, and without an "email" property the placeholder
        // address is returned.
        EXPECT_EQ (shared->getUserId(), -1);
        EXPECT_FALSE (shared->isLoggedIn());
        EXPECT_EQ (shared->getUserEmail(), "guest@localhost");
        EXPECT_EQ (shared->getUserName(), "");
    }
}

TEST_F (SharedDataTest, UserFileIsNotWrittenInTheFirstTenSecondsOfUptime)
{
    MySharedData::millisecondClock = justAfterStart;
    auto shared = getSharedData();
    shared->setUserProperties (makeReply());

    EXPECT_FALSE (shared->saveUserData());
    // The file exists but is still empty, as the acquisition left it: a refused save writes
    // nothing.
    EXPECT_EQ (MySharedData::getUserFile().getSize(), 0);

    // The same object can save now, so the clock is read at each save and not once at
    // construction.
    MySharedData::millisecondClock = wellAfterStart;
    EXPECT_TRUE (shared->saveUserData());
    EXPECT_GT (MySharedData::getUserFile().getSize(), 0);
}

TEST_F (SharedDataTest, UserTreeEditing)
{
    auto shared = getSharedData();
    shared->setUserProperties (makeReply());
    shared->setUserProperties (makeReply());

    // A ValueTree is a handle to shared data: edits made through it reach the shared object, and
    // later changes by the shared object show up here.
    auto tree = shared->getUserTree();
    // The properties are id, email, user_name and name. Applying the same reply twice overwrites
    // them and adds none.
    EXPECT_EQ (tree.getNumProperties(), 4);
    int cobblewicks = 0;
    for (const auto& child : tree)
        cobblewicks += child.hasType ("Cobblewick") ? 1 : 0;
    EXPECT_EQ (cobblewicks, 1);   // the second reply's child replaces the first one's

    // Reading an unknown window's size leaves an empty child of that name.
    EXPECT_EQ (shared->getWindowSize ("Never Opened"), juce::Rectangle<int>());
    EXPECT_TRUE (tree.getChildWithName ("NeverOpened").isValid());

    // With "name" gone, getUserName() falls back to "user_name".
    tree.removeProperty ("name", nullptr);
    EXPECT_EQ (shared->getUserName(), "someone");

    shared->clearUserData();
    // The handle taken earlier sees the clearing, so the tree is emptied in place and not swapped
    // for another. The product child goes too, unlike in a fresh tree, which has one.
    EXPECT_EQ (tree.getNumProperties(), 0);
    EXPECT_EQ (tree.getNumChildren(), 0);
    EXPECT_EQ (shared->getUserId(), -1);
}

TEST_F (SharedDataTest, PrivilegedUserIsAnExactMatch)
{
    auto shared = getSharedData();
    // The list mixes a comma with a blank and a semicolon, so both separators have to split it. It
    // includes the placeholder address for the last check below.
    shared->getSettings().setValue (SettingsKeys::contentEditorAccounts, "editor@example.com, guest@localhost;boss@example.com");

    struct Case { const char* email; bool privileged; };
    // Whole addresses are compared, ignoring case. A listed address with text added before or
    // after it does not count, nor does its domain alone.
    const Case cases[] = {
        { "editor@example.com",       true },
        { "Editor@Example.COM",       true },
        { "boss@example.com",         true },
        { "editor@example.com.evil",  false },
        { "x-editor@example.com",     false },
        { "example.com",              false },
        { "",                         false },
    };

    for (const auto& c : cases)
    {
        shared->getUserTree().setProperty ("email", c.email, nullptr);
        EXPECT_EQ (shared->isPrivilegedUser(), c.privileged) << c.email;
    }

    // Nobody signed in is never privileged, even with the placeholder listed.
    shared->clearUserData();
    EXPECT_EQ (shared->getUserEmail(), "guest@localhost");
    EXPECT_FALSE (shared->isPrivilegedUser());
}

TEST_F (SharedDataTest, SettingsFileLivesInTheSettingsFolderAndTakesOverAnOlderFile)
{
    // SetUp removed the folder, and the older file has to be in place before the acquisition that
    // takes it over.
    userDataFolder.createDirectory();
    userDataFolder.getChildFile ("Fervor Synth.").replaceWithText (
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
        "  <VALUE name=\"apiBaseAddress\" val=\"http://127.0.0.1:1/\"/>\n</PROPERTIES>\n");

    {
        auto shared = getSharedData();
        EXPECT_FALSE (userDataFolder.getChildFile ("Fervor Synth.").exists());
        EXPECT_EQ (shared->getSettings().getFile(), settingsFolder.getChildFile ("Fervor Synth.settings"));
        EXPECT_EQ (shared->getApiBaseAddress(), "http://127.0.0.1:1/");
        // The older file held only apiBaseAddress, so this value and the two below are defaults.
        EXPECT_EQ (shared->getPlaceholderAccountEmail(), "guest@localhost");
        EXPECT_TRUE (shared->getContentEditorAccounts().isEmpty());
        EXPECT_EQ (shared->getProductsPageAddress(), "");
    }

    // Saved on release, as XML, with the defaults written out.
    auto xml = juce::parseXML (settingsFolder.getChildFile ("Fervor Synth.settings"));
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("PROPERTIES"));
    EXPECT_NE (xml->toString().indexOf ("placeholderAccountEmail"), -1);
}

TEST_F (SharedDataTest, SamplesPerBar)
{
    auto shared = getSharedData();
    auto& transport = shared->getPlayHead();

    struct Case { double rate; int numerator; double bpm; int expected; };
    // A bar is rate * 60 / bpm * numerator, with the numerator held between 2 and 20: 48000 * 60 /
    // 90 gives 32000 samples per beat, and four beats give 128000. A rate or tempo of zero gives
    // the fixed 44100.
    const Case cases[] = {
        { 44100.0, 4, 120.0, 88200 },
        { 48000.0, 3, 120.0, 72000 },
        { 48000.0, 1, 120.0, 48000 },    // a numerator of 1 counts as 2
        { 48000.0, 25, 120.0, 480000 },  // above 20 counts as 20
        { 48000.0, 4, 90.0, 128000 },
        { 0.0, 4, 120.0, 44100 },
        { 48000.0, 4, 0.0, 44100 },      // no tempo to divide by
    };

    for (const auto& c : cases)
    {
        juce::AudioPlayHead::PositionInfo p;
        p.setBpm (c.bpm);
        p.setTimeSignature (juce::AudioPlayHead::TimeSignature { c.numerator, 4 });
        transport.setPosition (p);
        shared->setDeviceSetupRateAndBlockSize (c.rate, 256);
        EXPECT_EQ (shared->getSamplesPerBar(), c.expected) << c.rate << " Hz, " << c.numerator << " beats, " << c.bpm << " bpm";
    }

    // The time signature is optional in PositionInfo. Without one the result is again 44100,
    // although rate and tempo are usable.
    juce::AudioPlayHead::PositionInfo noSignature;
    noSignature.setBpm (120.0);
    transport.setPosition (noSignature);
    shared->setDeviceSetupRateAndBlockSize (48000.0, 256);
    EXPECT_EQ (shared->getSamplesPerBar(), 44100);

    EXPECT_EQ (shared->getSampleRate(), 48000.0);
    EXPECT_EQ (shared->getBlockSize(), 256);
    EXPECT_EQ (shared->getDeviceSetup().bufferSize, 256);
}

TEST_F (SharedDataTest, FreshObjectDefaults)
{
    auto shared = getSharedData();
    EXPECT_EQ (MySharedData::getProductName(), "Fervor Synth");
    EXPECT_EQ (shared->getSampleRate(), 44100.0);
    EXPECT_EQ (shared->getBlockSize(), 512);
    EXPECT_EQ (shared->getPlayHead().getBpm(), 120.0);
    EXPECT_FALSE (shared->debugMode);
    EXPECT_NE (dynamic_cast<juce::LookAndFeel_V4*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
    EXPECT_NE (shared->getLibraryManager(), nullptr);
    // Repeated calls return the same manager, not a new one each time.
    EXPECT_EQ (shared->getLibraryManager(), shared->getLibraryManager());
    EXPECT_EQ (shared->pluginFormatManager.getNumFormats(), 1);
    // A processor without a map file gives an invalid tree, which callers can test for.
    EXPECT_FALSE (shared->loadMidiMapFile ("No Such Processor").isValid());
}
