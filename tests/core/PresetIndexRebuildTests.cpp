// The preset index rebuilt from the preset files on a copy, and merged back into the live index.

#include <gtest/gtest.h>

#include "core/SafeDirectory.h"
#include "core/processor/PresetIndexRebuild.h"

namespace
{
// Gives a test its own temporary folder to stand for the preset folder, so the paths in snapshots
// and the files on disk belong together and go away afterwards.
struct IndexRebuild : public ::testing::Test
{
    void SetUp() override
    {
        // createTempFile only picks an unused name and creates nothing, so a folder can still be
        // made under it.
        folder = juce::File::createTempFile ("");
        ASSERT_TRUE (folder.createDirectory());
    }

    void TearDown() override { folder.deleteRecursively(); }

    // Subfolders in the relative path are created on the way. The tests rely on this for packs: a
    // file written to "User/Keys.fx" is expected in the index with the pack "User".
    juce::File write (const juce::String& relativePath, const juce::String& text)
    {
        const auto file = folder.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text);
        return file;
    }

    // Builds a detached entry without an undo manager. Values keep their type, so an id given as 3
    // is a number, not text.
    static juce::ValueTree entry (std::initializer_list<std::pair<const char*, juce::var>> properties)
    {
        juce::ValueTree e ("Preset");

        for (const auto& [key, value] : properties)
            e.setProperty (key, value, nullptr);

        return e;
    }

    // Runs to the end, as the stop callback answers false at each call. It uses EXPECT because
    // ASSERT cannot be used in a function that returns a value.
    PresetIndexRebuild::Result rebuild (const juce::ValueTree& snapshot)
    {
        PresetIndexRebuild::Result result;
        EXPECT_TRUE (PresetIndexRebuild::run (snapshot, folder, result, [] { return false; }));
        return result;
    }

    // Joins entries as "name@pack" in index order, so one string comparison checks both content
    // and order. A missing pack leaves nothing after the "@".
    static juce::StringArray namesAndPacks (const juce::ValueTree& index)
    {
        juce::StringArray out;

        for (const auto& e : index)
            out.add (e.getProperty ("name").toString() + "@" + e.getProperty ("pack").toString());

        return out;
    }

    juce::File folder;
};
} // namespace

TEST_F (IndexRebuild, TheCleanUpDropsEntriesThatNameNoPreset)
{
    const auto present = write ("X/Present.fx", "<Preset name=\"Present\"/>").getFullPathName();
    const auto aFolder = folder.getChildFile ("X").getFullPathName();

    // A path decides over an id: "Store" with just an id stays, while "Empty" has an id too but
    // goes because its path property is present and empty.
    struct Case { const char* what; juce::ValueTree entry; bool stays; };
    const Case cases[] = {
        { "no name",             entry ({ { "id", 3 } }), false },
        { "neither id nor path", entry ({ { "name", "Lonely" } }), false },
        { "a store id only",     entry ({ { "name", "Store" }, { "id", 12 } }), true },
        { "a missing file",      entry ({ { "name", "Gone" }, { "path", folder.getChildFile ("X/Gone.fx").getFullPathName() } }), false },
        { "an empty path",       entry ({ { "name", "Empty" }, { "id", 4 }, { "path", "" } }), false },
        { "a folder",            entry ({ { "name", "Dir" }, { "path", aFolder } }), false },
        { "its file",            entry ({ { "name", "Present" }, { "preset_name", "Present" }, { "path", present }, { "state", "00" } }), true },
    };

    for (const auto& c : cases)
    {
        // With a single entry in the snapshot, origin 0 can only mean that this entry survived.
        // Counting the index would not do, as Present.fx lies in the folder for each case and can
        // bring in an entry of its own.
        juce::ValueTree snapshot ("presets");
        snapshot.appendChild (c.entry.createCopy(), nullptr);
        const auto result = rebuild (snapshot);
        const auto kept = result.origins.contains (0);
        EXPECT_EQ (kept, c.stays) << c.what;

        // The last case carries a state when it goes in, so this also shows that the state is
        // stripped from an entry that is kept.
        for (const auto& e : result.index)
            EXPECT_FALSE (e.hasProperty ("state")) << c.what;
    }
}

TEST_F (IndexRebuild, OfTwoEntriesWithOneNameAndPackTheLaterStays)
{
    // Name and pack together form the key. Ids 1 and 3 share Twin and P, so 1 gives way to 3; id 2
    // has the pack Q and is no duplicate.
    juce::ValueTree snapshot ("presets");
    snapshot.appendChild (entry ({ { "name", "Twin" }, { "pack", "P" }, { "id", 1 } }), nullptr);
    snapshot.appendChild (entry ({ { "name", "Twin" }, { "pack", "Q" }, { "id", 2 } }), nullptr);
    snapshot.appendChild (entry ({ { "name", "Twin" }, { "pack", "P" }, { "id", 3 } }), nullptr);

    const auto result = rebuild (snapshot);
    ASSERT_EQ (result.index.getNumChildren(), 2);
    // The survivors keep their snapshot order: id 2 stood before id 3, and the dropped first entry
    // leaves no gap.
    EXPECT_EQ ((int) result.index.getChild (0).getProperty ("id"), 2);
    EXPECT_EQ ((int) result.index.getChild (1).getProperty ("id"), 3);
}

TEST_F (IndexRebuild, FilesFillTheirEntries)
{
    // Nothing in the snapshot matches this file, so it must become a new entry. It names no pack,
    // which leaves its folder, Factory, to supply one.
    write ("Factory/Bass.fx", "<Preset name=\"Bass\" tags=\"low\" id=\"9\" state=\"00 01\"><asset id=\"5\" download_link=\"https://x/a.wav\"/></Preset>");
    write ("User/Keys.fx", "<Preset name=\"Keys\" comments=\"file\" state=\"02\"/>");
    const auto broken = write ("User/Broken.fx", "no xml");

    juce::ValueTree snapshot ("presets");
    // Known from the store, no file yet: its own values stay, the file adds what it lacks.
    snapshot.appendChild (entry ({ { "name", "Keys" }, { "id", 44 }, { "comments", "store" } }), nullptr);

    const auto result = rebuild (snapshot);
    EXPECT_FALSE (broken.exists()) << "a file that is not XML is deleted";
    // The entry from the snapshot comes first and the one made from a file follows, although
    // Factory sorts before User. Keys had no pack and took it from its file's folder.
    EXPECT_EQ (namesAndPacks (result.index).joinIntoString (","), "Keys@User,Bass@Factory");

    const auto keys = result.index.getChild (0);
    // Origins run parallel to the index: a number is the position in the snapshot, and -1 marks an
    // entry made from a file alone.
    EXPECT_EQ (result.origins[0], 0);
    EXPECT_EQ (keys.getProperty ("comments").toString(), "store");
    EXPECT_EQ ((int) keys.getProperty ("id"), 44);
    EXPECT_EQ (keys.getProperty ("preset_name").toString(), "Keys");
    EXPECT_EQ (keys.getProperty ("path").toString(), folder.getChildFile ("User/Keys.fx").getFullPathName());

    const auto bass = result.index.getChild (1);
    EXPECT_EQ (result.origins[1], -1);
    EXPECT_EQ (bass.getProperty ("tags").toString(), "low");
    EXPECT_EQ (bass.getProperty ("id").toString(), "9");
    EXPECT_FALSE (bass.hasProperty ("state"));
    // Child elements of the preset file are carried into the entry along with its attributes.
    EXPECT_EQ (bass.getChildWithName ("asset").getProperty ("download_link").toString(), "https://x/a.wav");
}

TEST_F (IndexRebuild, DownloadsWaitingInTheFolderAreFiledNotDeleted)
{
    // Both files lie directly in the preset folder. Fresh names a pack and moves to that pack's
    // folder; Plain names none and moves to User.
    write ("Fresh.fx", "<Preset name=\"Fresh\" pack=\"Store Pack\" state=\"01\"/>");
    write ("Plain.fx", "<Preset name=\"Plain\" state=\"01\"/>");
    // An older Plain already sits at the target. Its state is "00" and the waiting one has "01",
    // so the text found there later tells which of the two won.
    write ("User/Plain.fx", "<Preset name=\"Plain\" state=\"00\"/>");

    const auto result = rebuild (juce::ValueTree ("presets"));
    EXPECT_TRUE (folder.getChildFile ("Store Pack/Fresh.fx").existsAsFile());
    EXPECT_TRUE (folder.getChildFile ("User/Plain.fx").loadFileAsString().contains ("state=\"01\""));
    EXPECT_FALSE (folder.getChildFile ("Fresh.fx").exists());
    EXPECT_FALSE (folder.getChildFile ("Plain.fx").exists());

    // Sorted so that the check does not depend on the order in which files are found. Plain
    // appears once, although two files held that name at the start.
    auto names = namesAndPacks (result.index);
    names.sort (false);
    EXPECT_EQ (names.joinIntoString (","), "Fresh@Store Pack,Plain@User");
}

TEST_F (IndexRebuild, AStopLeavesTheRebuildUnfinished)
{
    // Enough files to keep the run busy beyond the sixth question whether to stop.
    for (int i = 0; i < 20; ++i)
        write ("P/N" + juce::String (i) + ".fx", "<Preset name=\"x\"/>");

    PresetIndexRebuild::Result result;
    // The callback says no five times and yes from the sixth call on, so the run starts work and
    // is then broken off; it must report this by returning false.
    int calls = 0;
    EXPECT_FALSE (PresetIndexRebuild::run (juce::ValueTree ("presets"), folder, result, [&] { return ++calls > 5; }));
}

TEST_F (IndexRebuild, TheMergeKeepsEntriesAndWhatChangedMeanwhile)
{
    write ("User/Kept.fx", "<Preset name=\"Kept\" tags=\"from file\"/>");
    write ("User/Added.fx", "<Preset name=\"Added\" tags=\"from file\"/>");
    write ("User/New.fx", "<Preset name=\"New\"/>");

    juce::ValueTree live ("presets");
    // A ValueTree is a handle to a shared node, so after appendChild these variables still show
    // what happens to the entries inside the live index.
    auto kept = entry ({ { "name", "Kept" }, { "id", 1 }, { "state", "00" } });
    auto dropped = entry ({ { "name", "Dropped" } });
    live.appendChild (kept, nullptr);
    live.appendChild (dropped, nullptr);

    juce::Array<juce::ValueTree> originals;
    juce::ValueTree snapshot ("presets");

    // Both lists are filled in step, so one position means the same entry in each. The originals
    // refer to the live nodes, while the snapshot holds copies that later changes to the live
    // index do not touch.
    for (const auto& e : live)
    {
        originals.add (e);
        snapshot.appendChild (e.createCopy(), nullptr);
    }

    PresetIndexRebuild::Result result;
    ASSERT_TRUE (PresetIndexRebuild::run (snapshot, folder, result, [] { return false; }));

    // Meanwhile on the message thread: a store reply marks Kept owned, a load adds Added.
    kept.setProperty ("owned", true, nullptr);
    // The rebuild has already made its own Added from the file. The merge has to recognise the
    // live one instead of appending a second.
    auto added = entry ({ { "name", "Added" } });
    live.appendChild (added, nullptr);

    PresetIndexRebuild::merge (live, originals, snapshot, result);

    // Kept, Added and New. Dropped has neither id nor path, so the rebuild left it out and the
    // merge takes it from the live index.
    EXPECT_EQ (live.getNumChildren(), 3);
    // ValueTree equality compares the node and not its properties, so a copy with equal values in
    // its place would fail here.
    EXPECT_EQ (live.getChild (0), kept) << "the live entry is the same object";
    EXPECT_TRUE ((bool) kept.getProperty ("owned"));
    EXPECT_EQ (kept.getProperty ("tags").toString(), "from file");
    EXPECT_EQ (kept.getProperty ("pack").toString(), "User");
    EXPECT_FALSE (kept.hasProperty ("state"));
    EXPECT_FALSE (dropped.getParent().isValid());
    EXPECT_EQ (live.getChild (1), added) << "an entry added meanwhile takes the file's values";
    EXPECT_EQ (added.getProperty ("tags").toString(), "from file");
    EXPECT_EQ (live.getChild (2).getProperty ("name").toString(), "New");
}
