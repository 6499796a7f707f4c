// A processor's preset files: saving into the right pack folder, finding the one file of a name,
// loading it (and what a load does with files that are not presets), importing downloads and
// stepping through the preset list.

#include <gtest/gtest.h>

#include "InternalPluginTestProcessor.h"
#include "core/MySharedData.h"
#include "core/SafeDirectory.h"
#include "core/SharedConstants.h"
#include "core/processor/PresetFile.h"
#include "support/ProcessorWaits.h"
#include "support/TestHelpers.h"

using fervor::test::InternalPluginTestProcessor;
using Index = InternalPluginTestProcessor::ParamIndex;

namespace
{
// Gives each test a processor with its own name, built from the test's name, and an emptied preset
// folder. Cleanup runs in the opposite order: pending work ends, the shared sign-in is cleared,
// the processor goes, and the folder is deleted last.
struct PresetFiles : public ::testing::Test
{
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        p = std::make_unique<InternalPluginTestProcessor> (InternalPluginTestProcessor::stereoEffect(),
                                                           juce::String ("Files ") + info->name());
        folder = p->getPresetFolder();
        // Files left by an interrupted run would change lookups and counts, so the folder is
        // emptied before use as well as afterwards.
        folder.deleteRecursively();
        ASSERT_TRUE (folder.createDirectory());
    }

    void TearDown() override
    {
        // A load still running could touch the files or the processor that the next lines take
        // away.
        ASSERT_TRUE (fervor::test::waitUntilIdle (*p));
        // The email and the editor list live in the shared data, not in the processor. Left in
        // place, they could make a later test save as the content editor.
        shared->getUserTree().removeProperty ("email", nullptr);
        shared->getSettings().setValue (SettingsKeys::contentEditorAccounts, "");
        p.reset();
        folder.deleteRecursively();
    }

    // Gain is set and read in plain units, not normalised ones, so a test can compare the number
    // it wrote, such as 6.5, directly.
    void setGain (float value) { p->param (Index::gainIndex).getValueObject()->setValue (value); }
    float gain() { return p->param (Index::gainIndex).getPlainValue(); }

    /** Saves the processor's current sound under the name (in whatever pack the save picks). */
    void saveAs (const juce::String& name, float gainValue)
    {
        setGain (gainValue);
        // Start from fresh preset info, so that a pack left from an earlier preset cannot steer
        // this save. The name must be set after the reset.
        p->resetPresetInfo();
        p->getPresetInfo().setProperty ("name", name, nullptr);
        p->savePresetFile();
    }

    /** Asks for a load as a new request (not the last name asked for) and waits for it. */
    void load (const juce::String& name)
    {
        p->setPendingPresetName ({});
        p->loadPresetByName (name);
        // A timeout fails the test but returns from this helper alone; the caller's next checks
        // still run.
        ASSERT_TRUE (fervor::test::waitUntilIdle (*p));
    }

    // Writes straight to disk, past the processor, so a test can plant duplicates, broken files or
    // downloads that a save would not produce. Missing pack folders are created on the way.
    juce::File write (const juce::String& relativePath, const juce::String& text)
    {
        const auto file = folder.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text);
        return file;
    }

    void signInAsContentEditor()
    {
        // The role needs both halves: an account on the editors' list and a signed-in user with
        // the same email.
        shared->getSettings().setValue (SettingsKeys::contentEditorAccounts, "editor@example.com");
        shared->getUserTree().setProperty ("email", "editor@example.com", nullptr);
    }

    std::shared_ptr<MySharedData> shared = getSharedData();
    std::unique_ptr<InternalPluginTestProcessor> p;
    juce::File folder;
};
} // namespace

TEST_F (PresetFiles, SaveWritesTheUsersPackAndRemovesTheNameElsewhere)
{
    const auto factory = write ("Factory/Bass.fx", "<Preset name=\"Bass\" state=\"00\"/>");
    write ("Bass.fx", "<Preset name=\"Bass\" state=\"00\"/>");
    // "Bass" and "bass" in one folder are two files only where the file system tells case apart,
    // which this test relies on.
    const auto otherCase = write ("Factory/bass.fx", "<Preset name=\"bass\" state=\"00\"/>");

    p->resetPresetInfo();
    p->getPresetInfo().setProperty ("name", "Bass", nullptr);
    // The pack named here does not choose the folder for an ordinary user: the file goes to User,
    // although its pack property still reads "Factory".
    p->getPresetInfo().setProperty ("pack", "Factory", nullptr);
    setGain (4.0f);
    // One save both writes User/Bass.fx and removes the exact name from the Factory folder and
    // from the root.
    p->savePresetFile();

    const auto saved = folder.getChildFile ("User/Bass.fx");
    ASSERT_TRUE (saved.existsAsFile());
    EXPECT_FALSE (factory.exists());
    EXPECT_FALSE (folder.getChildFile ("Bass.fx").exists());
    EXPECT_TRUE (otherCase.existsAsFile()) << "a name that differs in case is another preset";

    const auto tree = PresetFile::read (saved).tree;
    EXPECT_EQ (tree.getProperty ("pack").toString(), "Factory") << "the file still says what the meta tree says";
    EXPECT_EQ (tree.getProperty ("preset_name").toString(), "Bass");
    EXPECT_EQ (tree.getProperty ("product_name").toString(), p->getName());
    // The version that the plugin description gives as 8.2.7 is stored with a single dot, as 8.27.
    EXPECT_EQ (tree.getProperty ("product_version").toString(), "8.27");
    // The pattern asks for two characters, a blank, two more and a blank: hex bytes written in
    // separate pairs. The next check adds that the digits are lower case.
    EXPECT_TRUE (tree.getProperty ("state").toString().matchesWildcard ("?? ?? *", false));
    EXPECT_EQ (tree.getProperty ("state").toString(), tree.getProperty ("state").toString().toLowerCase());
}

TEST_F (PresetFiles, TheContentEditorSavesIntoThePackTheMetaTreeNames)
{
    signInAsContentEditor();

    struct Case { const char* pack; const char* folderName; };
    // The pack name is cut down to a plain folder name. "../../Escape" leaves "Escape"; ".."
    // leaves nothing usable and falls back to Core, just as a missing pack does.
    const Case cases[] = { { nullptr, "Core" }, { "Factory", "Factory" }, { "../../Escape", "Escape" }, { "..", "Core" } };

    for (const auto& c : cases)
    {
        p->resetPresetInfo();
        p->getPresetInfo().setProperty ("name", "Lead", nullptr);

        if (c.pack != nullptr)
            p->getPresetInfo().setProperty ("pack", c.pack, nullptr);

        p->savePresetFile();
        EXPECT_TRUE (folder.getChildFile (c.folderName).getChildFile ("Lead.fx").existsAsFile()) << c.folderName;
        // The same name is saved in each round, so the list of the target pack must hold one
        // "Lead" and no more, also when Core is used for the second time.
        EXPECT_EQ (p->getPresetNamesInPack (c.folderName), juce::StringArray ("Lead")) << c.folderName;
    }

    EXPECT_FALSE (folder.getParentDirectory().getChildFile ("Escape").exists());
}

TEST_F (PresetFiles, NothingIsWrittenWithoutANameOrWhileALoadRuns)
{
    p->resetPresetInfo();
    p->savePresetFile();

    // Here a name is set, but ".." leaves nothing that could serve as a file name.
    p->getPresetInfo().setProperty ("name", "..", nullptr);
    p->savePresetFile();

    // Shows first that "Held" can be saved under normal conditions, then deletes the file. When it
    // is missing at the end, the running load is the reason, not the name.
    saveAs ("Held", 1.0f);
    ASSERT_TRUE (folder.getChildFile ("User/Held.fx").deleteFile());

    // Set the hold before the state is handed over, so that its job stops midway and the load
    // counts as running for as long as the test needs.
    p->holdApplyJobs = true;
    load ("Missing");   // nothing to load: the state thread stays idle
    juce::MemoryBlock chunk;
    p->getStateInformation (chunk);
    ASSERT_TRUE (p->setStateFromData (chunk.getData(), (int) chunk.getSize(), false));
    // Wait until the job has really reached the hold; a save before that might not meet a running
    // load.
    ASSERT_TRUE (fervor::test::pumpUntil ([&] { return p->jobHeld.load(); }));
    p->getPresetInfo().setProperty ("name", "Held", nullptr);
    p->savePresetFile();
    // Release after the save attempt, otherwise the idle wait in TearDown would meet a job that is
    // still held.
    p->releaseJobs();

    // The search is recursive, so a file in any pack folder would be counted, not just one in the
    // root.
    EXPECT_EQ (SafeDirectory::findChildren (folder, SafeDirectory::files, true).size(), 0);
}

TEST_F (PresetFiles, FindKeepsTheNewestFileOfAName)
{
    const auto older = write ("A/Lead.fx", "<Preset name=\"Lead\" state=\"00\"/>");
    const auto newer = write ("B/Lead.fx", "<Preset name=\"Lead\" state=\"01\"/>");
    const auto lower = write ("C/lead.fx", "<Preset name=\"lead\" state=\"02\"/>");
    // The times are set by hand because files written in quick succession may carry the same time.
    // C/lead.fx keeps the latest time of the three and still must not win for "Lead".
    older.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (2));
    newer.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (1));

    EXPECT_EQ (p->findPresetFile ("Lead"), newer);
    // The lookup is not read-only: it deletes the older file of the same name while it searches.
    EXPECT_FALSE (older.exists());
    EXPECT_TRUE (lower.existsAsFile());
    EXPECT_EQ (p->findPresetFile ("lead"), lower);
    EXPECT_EQ (p->findPresetFile ("Le*"), juce::File()) << "a name is never a pattern";
    EXPECT_EQ (p->findPresetFile ("Missing"), juce::File());
    EXPECT_EQ (p->findPresetFile (""), juce::File());
}

TEST_F (PresetFiles, ASavedPresetLoadsBackAndBecomesTheCurrentIndexEntry)
{
    saveAs ("Round", 6.5f);
    // Move the gain away from the saved 6.5 and drop the current name. Otherwise the load could be
    // skipped as a repeat, or succeed without any visible change.
    setGain (-3.0f);
    p->resetPresetInfo();

    load ("Round");
    EXPECT_FLOAT_EQ (gain(), 6.5f);
    EXPECT_EQ (p->getCurrentPresetName(), "Round");
    EXPECT_EQ (p->getPresetInfo(), p->getPresetEntry ("Round")) << "the meta tree is the index entry";

    // Asking again for the current preset does nothing, even after an edit.
    setGain (-3.0f);
    // With the pending name cleared, the request can be recognised as a repeat just by the current
    // preset's name. The edited gain of -3 stays, so nothing was loaded over it.
    p->setPendingPresetName ({});
    p->loadPresetByName ("Round");
    ASSERT_TRUE (fervor::test::waitUntilIdle (*p));
    EXPECT_FLOAT_EQ (gain(), -3.0f);
}

TEST_F (PresetFiles, LoadingFilesThatAreNoPresetsDeletesThemAndKeepsTheSound)
{
    juce::MemoryBlock chunk;
    setGain (6.5f);
    p->getStateInformation (chunk);
    // A group size of 0 leaves out the blanks. With upper case digits this is the opposite of what
    // a save writes, so the reader has to accept both forms.
    const auto hex = juce::String::toHexString (chunk.getData(), (int) chunk.getSize(), 0).toUpperCase();

    struct Case { const char* text; bool loads; bool kept; };
    // Two outcomes are tracked apart. Files without a usable state are deleted; a file with
    // readable hex that is no valid state, such as "01 02 03", is kept although it loads nothing.
    // The "#" stands for the real state captured above at gain 6.5.
    const Case cases[] = {
        { "<Preset name=\"P\" state=\"#\"/>", true, true },          // upper case, no blanks
        { "<Preset name=\"P\" state=\"\"/>", false, false },         // empty state
        { "<Preset name=\"P\"/>", false, false },                    // no state
        { "<Preset/>", false, false },                               // no attributes
        { "this is no xml", false, false },
        { "<Preset name=\"P\" state=\"01 02 03\"/>", false, true },  // bytes that hold no state
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // The starting gain differs from the captured 6.5, so each round shows whether the state
        // was applied.
        setGain (-3.0f);
        p->resetPresetInfo();
        const auto file = write ("User/P.fx", juce::String (c.text).replace ("#", hex));
        load ("P");
        EXPECT_FLOAT_EQ (gain(), c.loads ? 6.5f : -3.0f);
        EXPECT_EQ (file.existsAsFile(), c.kept);
        EXPECT_EQ (p->getCurrentPresetName(), "P") << "the meta tree is on the asked name's entry";
    }
}

TEST_F (PresetFiles, OldOrUnversionedPresetsAskTheStoreAgain)
{
    p->setUpTopLevel();
    ASSERT_TRUE (fervor::test::waitUntilIdle (*p));
    // A state as a save writes it: of this version (its own version would ask the store again).
    p->getPresetInfo().setProperty ("product_version", PresetFile::versionText(), nullptr);
    juce::MemoryBlock chunk;
    p->getStateInformation (chunk);
    const auto hex = PresetFile::toHexState (chunk.getData(), chunk.getSize());

    struct Case { const char* version; int refreshes; };
    // Versions compare as decimal numbers, not part by part: 8.2 is more than 8.17 and asks for
    // nothing, although 2 is less than 17. A missing version counts as old.
    const Case cases[] = { { "8.17", 1 }, { nullptr, 1 }, { "8.2", 0 }, { "8.27", 0 } };
    int name = 0;

    for (const auto& c : cases)
    {
        juce::ValueTree preset ("Preset");
        // Each round uses a new name, V1 to V4, so no load is taken for a repeat of the one
        // before.
        preset.setProperty ("name", "V" + juce::String (++name), nullptr);
        preset.setProperty ("product_version", c.version != nullptr ? c.version : "", nullptr);

        if (c.version == nullptr)
            preset.removeProperty ("product_version", nullptr);

        preset.setProperty ("state", hex, nullptr);
        ASSERT_TRUE (PresetFile::write (preset, folder.getChildFile ("User/V" + juce::String (name) + ".fx")));

        // The counter keeps growing over the rounds, so the difference is what belongs to this
        // load.
        const auto before = p->presetRefreshRequests.load();
        load ("V" + juce::String (name));
        const auto asked = p->presetRefreshRequests.load() - before;

        EXPECT_EQ (asked, c.refreshes) << (c.version != nullptr ? c.version : "none");
    }
}

TEST_F (PresetFiles, ImportFilesADownloadIntoItsPack)
{
    struct Case { const char* text; const char* expected; };
    const Case cases[] = {
        { "<Preset name=\"Keys\" pack=\"Store Pack\" state=\"01\"/>", "Store Pack/Keys.fx" },
        { "<Preset name=\"Keys\" state=\"02\"/>", "User/Keys.fx" },
        { "<Preset name=\"Keys\" pack=\"../../x\" state=\"03\"/>", "x/Keys.fx" },
    };

    // Lies in the way of the second case, whose download has no pack and therefore goes to User;
    // state "ff" must give way to "02".
    write ("User/Keys.fx", "<Preset name=\"Keys\" state=\"ff\"/>");

    for (const auto& c : cases)
    {
        const auto download = write ("Keys.fx", c.text);
        p->importPresetFile (download);
        EXPECT_FALSE (download.exists()) << c.expected;
        const auto filed = folder.getChildFile (c.expected);
        ASSERT_TRUE (filed.existsAsFile()) << c.expected;
        // The text is identical to the download's, so the file was filed as it came and not
        // written anew from a parsed tree.
        EXPECT_EQ (filed.loadFileAsString(), c.text) << "the download replaced the file there";
        EXPECT_EQ (p->getPresetEntry ("Keys").getProperty ("state").toString(), PresetFile::read (filed).tree.getProperty ("state").toString());
    }

    EXPECT_TRUE (p->presetNames.contains ("Keys"));

    // Not XML: the file and its index entry go.
    const auto broken = write ("Broken.fx", "no xml");
    // The lookup adds an entry when there is none, which gives the import something to remove. For
    // the same reason the check below walks the index and does not look the name up, as that would
    // create it again.
    p->getPresetEntry ("Broken");
    p->importPresetFile (broken);
    EXPECT_FALSE (broken.exists());

    for (const auto& entry : p->presetsTree)
        EXPECT_NE (entry.getProperty ("name").toString(), "Broken");
}

TEST_F (PresetFiles, SteppingWrapsThroughTheSortedList)
{
    for (const auto* name : { "A", "B", "C", "Alone" })
        saveAs (name, 1.0f);

    struct Case { juce::StringArray names; const char* current; bool next; const char* expected; };
    // A name that is not listed behaves like index -1. Next then gives 0, "A"; previous gives -2,
    // which wraps to 1 in a list of three, "B", and to 0 in a list of one.
    const Case cases[] = {
        { { "A", "B", "C" }, "A", true, "B" },
        { { "A", "B", "C" }, "C", true, "A" },
        { { "A", "B", "C" }, "c", true, "A" },          // letter case ignored
        { { "A", "B", "C" }, "Elsewhere", true, "A" },  // not listed: the first
        { { "A", "B", "C" }, "A", false, "C" },
        { { "A", "B", "C" }, "B", false, "A" },
        { { "A", "B", "C" }, "Elsewhere", false, "B" }, // not listed: n - 2
        { { "Alone" }, "Elsewhere", false, "Alone" },
        { {}, "A", true, "A" },                          // empty list: nothing happens
        { {}, "A", false, "A" },
    };

    for (const auto& c : cases)
    {
        // The list is set directly, so a case does not depend on what the saves above put into it.
        p->presetNames = c.names;
        p->resetPresetInfo();
        p->getPresetInfo().setProperty ("name", c.current, nullptr);
        // Several rounds in a row ask for "A"; without clearing the pending name, the later ones
        // would look like repeats.
        p->setPendingPresetName ({});

        if (c.next)
            p->loadNextPreset();
        else
            p->loadPreviousPreset();

        ASSERT_TRUE (fervor::test::waitUntilIdle (*p));
        EXPECT_EQ (p->getCurrentPresetName(), c.expected) << c.current << (c.next ? " next" : " previous");
    }

    p->presetNames = { "A", "B", "C" };
    p->setPendingPresetName ({});
    // Indices count from zero, so 2 is "C". The name is checked without waiting, which means it
    // must change within the call itself.
    p->loadPresetAt (2);
    EXPECT_EQ (p->getCurrentPresetName(), "C");
    p->loadPresetAt (7);
    EXPECT_EQ (p->getCurrentPresetName(), "C") << "outside the list: the empty name loads nothing";
}
