/*
 * Checks the XML file that keeps the list of known plug-ins against the list held in memory by the
 * shared data. The fixture deletes the file first, a test then calls getSharedData(), lets the
 * message loop run and compares both sides. A program start is imitated by scope: the shared
 * pointer of one block goes before the next block asks for the data again. The last test turns to
 * the commands and to the place of the crash record.
 */
#include <gtest/gtest.h>

#include "FxrackTestSupport.h"
#include "core/SharedCommands.h"
#include "fxrack/PluginReferencer.h"
#include "support/ScopedHook.h"

namespace
{
const char* const builtInOrder[] = { "AutoFilter", "MultiBand EQ", "Compressor", "Reverb", "Flanger", "Tremolo", "Vibrato",
                                     "Vaultsong", "BitCrusher", "Chorus", "Limiter", "Delay", "Skewbox", "Glitch Machine",
                                     "RingMod", "Overdrive 5", "Gain", "Graphic Equalizer", "Embertine", "Stutter" };

// Gives the "name" attribute of each child of the root element, in file order. A file that is
// absent or can't be parsed gives an empty array, so callers can poll this while the file has yet
// to appear.
juce::StringArray namesIn (const juce::File& file)
{
    juce::StringArray names;

    if (auto xml = juce::parseXML (file))
        for (auto* e : xml->getChildIterator())
            names.add (e->getStringAttribute ("name"));

    return names;
}

class PluginListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        juce::Desktop::getInstance();
        // Has to come before a test's own getSharedData(), which is why the fixture holds no
        // shared pointer itself.
        MySharedData::getPluginListFile().deleteFile();
    }
};
} // namespace

TEST_F (PluginListTest, WrittenOnceInTableOrderAndNotRewrittenOrDuplicatedOnTheNextStart)
{
    const auto file = MySharedData::getPluginListFile();
    juce::String firstText;

    {
        // Comparing whole arrays checks order, count and duplicates at once: a missing, extra or
        // moved name makes them unequal.
        const juce::StringArray expected (builtInOrder, (int) std::size (builtInOrder));
        auto shared = getSharedData();
        EXPECT_TRUE (fervor::test::pumpUntil ([&] { return namesIn (file) == expected; }));
        firstText = file.loadFileAsString();
    }

    // Back-date the file so a rewrite would show.
    const auto old = juce::Time::getCurrentTime() - juce::RelativeTime::hours (1);
    // One hour is far more than the test takes, so a rewrite at the second start would give a
    // clearly newer time.
    ASSERT_TRUE (file.setLastModificationTime (old));

    {
        auto shared = getSharedData();
        ASSERT_TRUE (fervor::test::drainMessageQueue());   // a change message of the list would have been delivered
        EXPECT_EQ (shared->knownPluginList.getNumTypes(), 20);
        // Dividing by 1000 compares whole seconds, since a file system may not store the
        // milliseconds that were set.
        EXPECT_EQ (file.getLastModificationTime().toMilliseconds() / 1000, old.toMilliseconds() / 1000);
        EXPECT_EQ (file.loadFileAsString(), firstText);

        // A change to the list is written, and kept in place at the next start.
        juce::PluginDescription external;
        external.name = "Echo";
        external.fileOrIdentifier = "/plugins/Echo.vst3";
        external.pluginFormatName = "VST3";
        external.uniqueId = 1002;
        shared->knownPluginList.addType (external);
        // The 20 built-in effects plus "Echo" make 21. The write follows the change through the
        // message loop, hence the wait.
        ASSERT_TRUE (fervor::test::pumpUntil ([&] { return namesIn (file).size() == 21; }));
    }

    auto shared = getSharedData();
    ASSERT_TRUE (fervor::test::drainMessageQueue());
    const auto names = namesIn (file);
    EXPECT_EQ (names.size(), 21);
    // The added type stands at the front, so "AutoFilter" moves from index 0 to 1. The same order
    // must survive the restart.
    EXPECT_EQ (names[0], "Echo");
    EXPECT_EQ (names[1], "AutoFilter");
    EXPECT_EQ (shared->knownPluginList.getNumTypes(), 21);
}

TEST_F (PluginListTest, AnOlderSpellingOfABuiltInEffectIsReplacedAndStillRestoresItsSlot)
{
    const auto file = MySharedData::getPluginListFile();
    file.getParentDirectory().createDirectory();

    juce::PluginDescription former;
    former.name = former.descriptiveName = former.fileOrIdentifier = "Multi Band EQ";
    former.pluginFormatName = "custom";
    former.category = "Native";
    former.uniqueId = 5;
    juce::KnownPluginList list;
    list.addType (former);
    // Written before the shared data exists, so that the old spelling is what the start finds.
    ASSERT_TRUE (list.createXml()->writeTo (file));

    auto shared = getSharedData();
    const auto types = shared->knownPluginList.getTypes();
    // Still 20: the old entry with id 5 gives way to the current one instead of staying beside it
    // as a 21st.
    EXPECT_EQ (types.size(), 20);
    EXPECT_TRUE (std::none_of (types.begin(), types.end(), [] (const auto& d) { return d.name == "Multi Band EQ"; }));

    const auto current = fervor::test::builtInDescription (*shared, 5);
    EXPECT_EQ (current.name, "MultiBand EQ");
    // The identifier string contains the name, so the old one starts with "custom-Multi Band EQ-"
    // and can't match the current description until it is normalised. The hosted identifier below
    // must pass through unchanged.
    EXPECT_TRUE (current.matchesIdentifierString (normaliseEffectIdentifier (former.createIdentifierString())));
    EXPECT_EQ (normaliseEffectIdentifier ("VST3-Echo-1-2"), "VST3-Echo-1-2");
}

TEST_F (PluginListTest, CommandsUseReplaceableLaunchersAndTheCrashRecordLivesInSettings)
{
    auto shared = getSharedData();

    {
        // Static, so that the lambda can reach it without a capture and still serve as a plain
        // function pointer.
        static juce::StringArray opened;
        const fervor::test::ScopedHook launcher (MySharedData::webPageLauncher,
                                                 [] (const juce::String& address) { opened.add (address); return true; });
        EXPECT_TRUE (shared->getCommands().perform (juce::ApplicationCommandTarget::InvocationInfo (MySharedData::downloadPluginsCommand)));
        EXPECT_EQ (opened, juce::StringArray (shared->getProductsPageAddress()));
    }
    EXPECT_EQ (MySharedData::webPageLauncher.get(), &openInWebBrowser);   // the system's browser again

    EXPECT_EQ (MySharedData::getCrashedPluginsListFile().getFileName(), "RecentlyCrashedPluginsList");
    EXPECT_EQ (MySharedData::getCrashedPluginsListFile().getParentDirectory(), settingsFolder);
}
