// A processor's preset list, pack folders and preset index as the content library keeps it.

#include <gtest/gtest.h>

#include "InternalPluginTestProcessor.h"
#include "core/SharedConstants.h"
#include "support/ProcessorWaits.h"
#include "support/TestHelpers.h"

using fervor::test::InternalPluginTestProcessor;

namespace
{
// Gives each test a processor named after it and removes that processor's preset folder before and
// after. The folder is not created here; it comes into being with the first file a test writes.
struct PresetIndex : public ::testing::Test
{
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        p = std::make_unique<InternalPluginTestProcessor> (InternalPluginTestProcessor::stereoEffect(),
                                                           juce::String ("Index ") + info->name());
        folder = p->getPresetFolder();
        folder.deleteRecursively();
    }

    void TearDown() override
    {
        // The processor and its folder must outlast any work still running, so the wait comes
        // first.
        ASSERT_TRUE (fervor::test::waitUntilIdle (*p));
        p.reset();
        folder.deleteRecursively();
    }

    juce::File write (const juce::String& relativePath, const juce::String& text)
    {
        const auto file = folder.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text);
        return file;
    }

    /** Refreshes the list and waits until the rebuilt index has been merged in. */
    void refreshAndWaitForTheIndex()
    {
        // False asks for the full refresh, which rebuilds the index on its own thread. The order
        // matters: wait for the rebuild to end, then run the message queue, through which the
        // result reaches presetsTree. Without the second step the tests would read the old index.
        p->refreshPresetList (false);
        ASSERT_TRUE (p->presetSearcher->waitForRebuild (20000));
        ASSERT_TRUE (fervor::test::drainMessageQueue (2));
    }

    juce::StringArray indexNames()
    {
        juce::StringArray names;

        // Each entry becomes "name@pack", so a wrong pack shows up as well as a missing name. An
        // entry without a pack ends in "@". Sorting makes the result independent of the order in
        // the index.
        for (const auto& e : p->presetsTree)
            names.add (e.getProperty ("name").toString() + "@" + e.getProperty ("pack").toString());

        names.sort (false);
        return names;
    }

    std::unique_ptr<InternalPluginTestProcessor> p;
    juce::File folder;
};
} // namespace

TEST_F (PresetIndex, TheListHoldsEveryPresetNameOnceSortedAndOnlyGrows)
{
    write ("Factory/beta.fx", "<Preset name=\"beta\"/>");
    write ("Factory/Alpha.fx", "<Preset name=\"Alpha\"/>");
    write ("User/ALPHA.fx", "<Preset name=\"ALPHA\"/>");
    write ("User/Gamma.txt", "not a preset");

    p->refreshPresetList (true);
    EXPECT_EQ (p->presetNames.size(), 2);
    // "Alpha" and "ALPHA" count as one name, and either spelling may be the one kept, so the
    // comparison ignores case. The text file adds nothing.
    EXPECT_TRUE (p->presetNames[0].equalsIgnoreCase ("alpha"));
    EXPECT_EQ (p->presetNames[1], "beta");
    EXPECT_FALSE (p->presetSearcher->isThreadRunning()) << "a quick refresh starts no rebuild";

    // The deleted "beta" must survive the refresh while "Zeta" is added.
    folder.getChildFile ("Factory/beta.fx").deleteFile();
    write ("User/Zeta.fx", "<Preset name=\"Zeta\"/>");
    p->refreshPresetList (true);
    EXPECT_EQ (p->presetNames.joinIntoString (",").toLowerCase(), "alpha,beta,zeta");
}

TEST_F (PresetIndex, TheRebuildLandsInTheLibrarysIndexOfTheProcessor)
{
    write ("Factory/Bass.fx", "<Preset name=\"Bass\" tags=\"low\" state=\"00\"/>");
    write ("User/Keys.fx", "<Preset name=\"Keys\" state=\"00\"/>");
    // Lies loose in the root but names a pack, as a fresh download does. The rebuild moves it to
    // Store/Stray.fx and indexes it under that pack.
    write ("Stray.fx", "<Preset name=\"Stray\" pack=\"Store\" state=\"00\"/>");
    write ("User/Broken.fx", "no xml");

    // The current preset, loaded before any rebuild: its entry stays the meta tree.
    p->refreshPresetList (true);
    // This handle refers to the entry's node itself. After the rebuild it is compared with a new
    // lookup, which would differ if the merge had replaced the node instead of updating it.
    auto keys = p->getPresetEntry ("Keys");
    keys.setProperty ("path", folder.getChildFile ("User/Keys.fx").getFullPathName(), nullptr);
    p->getPresetInfo();

    refreshAndWaitForTheIndex();

    EXPECT_EQ (indexNames().joinIntoString (","), "Bass@Factory,Keys@User,Stray@Store");
    EXPECT_EQ (p->getPresetEntry ("Keys"), keys) << "the live entry stays the same object";
    EXPECT_EQ (p->getPresetEntry ("Bass").getProperty ("tags").toString(), "low");
    EXPECT_FALSE (folder.getChildFile ("User/Broken.fx").exists());
    EXPECT_TRUE (folder.getChildFile ("Store/Stray.fx").existsAsFile()) << "a waiting download is filed, not deleted";

    // A second rebuild over the same files changes nothing.
    const auto before = p->presetsTree.createCopy();
    refreshAndWaitForTheIndex();
    EXPECT_TRUE (p->presetsTree.isEquivalentTo (before));

    // An entry whose file is gone goes with the next rebuild; one known to the store stays.
    folder.getChildFile ("Factory/Bass.fx").deleteFile();
    auto storeOnly = p->getPresetEntry ("Store Only");
    // The id marks the entry as known to the store. It has no file, just like "Bass" after the
    // deletion, yet it stays while "Bass" goes.
    storeOnly.setProperty ("id", 3, nullptr);
    refreshAndWaitForTheIndex();
    EXPECT_EQ (indexNames().joinIntoString (","), "Keys@User,Store Only@,Stray@Store");
    EXPECT_TRUE (p->presetNames.contains ("Bass")) << "the list only grows";
}

TEST_F (PresetIndex, PacksComeFromTheFoldersAndTheStore)
{
    // The numbers check natural sorting: 9 comes before 10 for packs as well as for presets, where
    // plain text order would put "10" first.
    write ("Pack 10/A.fx", "<Preset name=\"A\"/>");
    write ("Pack 9/B.fx", "<Preset name=\"B\"/>");
    write ("Pack 9/A 10.fx", "<Preset name=\"A 10\"/>");
    write ("Pack 9/A 9.fx", "<Preset name=\"A 9\"/>");
    write ("pack/Kept.fx", "<Preset name=\"Kept\"/>");
    write ("Loose.fx", "<Preset name=\"Loose\"/>");

    // This pack has no folder on disk, so its name can reach the list through the tree alone.
    p->packsTree.appendChild (juce::ValueTree ("Store Pack").setProperty ("name", "Store Pack", nullptr), nullptr);

    EXPECT_EQ (p->getPackNames().joinIntoString (","), "pack,Pack 9,Pack 10,Store Pack");
    EXPECT_TRUE (folder.getChildFile ("pack/Kept.fx").existsAsFile()) << "a folder named pack is kept";
    EXPECT_EQ (p->getPresetNamesInPack ("Pack 9").joinIntoString (","), "A 9,A 10,B");
    // The empty pack name means the root folder itself, without the files in the pack folders
    // below it.
    EXPECT_EQ (p->getPresetNamesInPack ("").joinIntoString (","), "Loose");
    EXPECT_TRUE (p->getPresetNamesInPack ("Missing").isEmpty());
    EXPECT_TRUE (p->getPresetNamesInPack ("../..").isEmpty());

    // Into the library's pack node when the tree is empty; a second call appends again.
    auto fresh = std::make_unique<InternalPluginTestProcessor> (InternalPluginTestProcessor::stereoEffect(), p->getName());
    auto packs = fresh->buildPackTreeFromFolders();
    // The handle shares its node with the library, so the second build below shows through it
    // without a new lookup: three presets in Pack 9 first, then three more, six in all.
    const auto pack9 = packs.getChildWithName ("Pack 9");
    EXPECT_EQ (pack9.getProperty ("name").toString(), "Pack 9");
    EXPECT_EQ (pack9.getChildWithName ("presets").getNumChildren(), 3);
    fresh->buildPackTreeFromFolders();
    EXPECT_EQ (pack9.getChildWithName ("presets").getNumChildren(), 6);
    EXPECT_EQ (packs.getType().toString(), p->getName()) << "the library's node of this processor";
    fresh->getPresetNamesInPack ({});
    // The node belongs to the library and not to this processor, so the packs added here are taken
    // out again.
    packs.removeAllChildren (nullptr);
}
