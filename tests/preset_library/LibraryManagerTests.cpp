// The content library's trees and files: what a first start and an exit write, the round trip of
// the five library files, the entry counter, unreadable files, and filing audio files by scans.

#include "LibraryTestSupport.h"

#include "preset_library/AudioScanner.h"

using fervor::test::LibraryTest;
using fervor::test::writeWav;

namespace
{
// A file that cannot be read gives an empty block, since the result of loadFileAsData is dropped,
// so a caller that needs content has to check the size itself.
juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

// ValueTree's == asks whether two handles share one node, not whether their contents match. Trees
// read from different files are therefore compared as text, which covers the properties, the
// children and their order.
juce::String xmlOf (const juce::ValueTree& tree)
{
    return tree.toXmlString();
}

/** A settings tree naming the folders as remembered ones. */
juce::ValueTree settingsNaming (const juce::StringArray& folders)
{
    juce::ValueTree settings ("settings");
    // The handle shares its node with the settings tree, so what is appended to the list below is
    // already part of the tree that is returned.
    auto list = settings.getOrCreateChildWithName ("Library", nullptr).getOrCreateChildWithName ("PathList", nullptr);

    // Paths go in unchecked, so a test can name a missing folder or an empty string and see what
    // the library makes of it.
    for (const auto& folder : folders)
        list.appendChild (juce::ValueTree ("pathType").setProperty ("path", folder, nullptr), nullptr);

    return settings;
}
} // namespace

//==============================================================================
// Files

TEST_F (LibraryTest, AFirstStartHasEmptyTreesAndAnExitWritesAllFiveFiles)
{
    auto& lib = startLibrary();

    for (const auto* tree : { &lib.samples, &lib.tracks, &lib.presets, &lib.packs })
    {
        EXPECT_EQ (tree->getNumChildren(), 0) << tree->getType().toString();
        // This is a test of identity: the member and the child of the root must be the same node,
        // and an equal copy would fail.
        EXPECT_EQ (lib.root.getChildWithName (tree->getType()), *tree);
    }

    // The start leaves a settings file of zero bytes. It becomes a readable tree only at the exit,
    // which the loop after the stop checks along with the other four.
    const auto settingsFile = LibraryFiles::fileOf (LibraryFiles::settings);
    EXPECT_TRUE (settingsFile.existsAsFile());
    EXPECT_EQ (settingsFile.getSize(), 0);
    EXPECT_TRUE (userDataFolder.getChildFile ("Samples/Downloads").isDirectory());
    EXPECT_EQ (lib.root.getChildWithName ("directories").getChild (0).getProperty ("path").toString(),
               scanFolder().getFullPathName());

    stopLibrary();

    for (int i = 0; i < LibraryFiles::numNames; ++i)
        EXPECT_TRUE (readFile ((LibraryFiles::Name) i).isValid()) << LibraryFiles::fileNameOf ((LibraryFiles::Name) i);

    // Nothing has been filed, so the counter is saved with its starting value. Samples and tracks
    // carry it, presets do not.
    EXPECT_EQ ((int) readFile (LibraryFiles::samples).getProperty ("UID"), LibraryManager::firstUid);
    EXPECT_EQ ((int) readFile (LibraryFiles::tracks).getProperty ("UID"), LibraryManager::firstUid);
    EXPECT_FALSE (readFile (LibraryFiles::presets).hasProperty ("UID"));

    // No temporary file is left beside them.
    EXPECT_EQ (libraryFolder.getNumberOfChildFiles (juce::File::findFiles), LibraryFiles::numNames);
}

// Runs two starts and two exits. The first pair fills the trees and writes them, the second must
// restore the same content and write it back unchanged.
TEST_F (LibraryTest, TheFiveLibraryFilesRoundTrip)
{
    const auto remembered = userDataFolder.getChildFile ("Remembered");
    remembered.createDirectory();
    // Written before the first start, which reads it. Of the three paths only the first names an
    // existing folder, and only that one may come back.
    ASSERT_TRUE (LibraryFiles::write (LibraryFiles::fileOf (LibraryFiles::settings),
                                      settingsNaming ({ remembered.getFullPathName(), "/no/such/folder", "" })));

    // Half a second makes a sample and 61 seconds a track, so both trees have content. Neither
    // folder is filed again by the second start; that would give the entries new numbers, and the
    // comparison with the first exit's text would fail.
    const auto kick = userDataFolder.getChildFile ("Drums/kick.wav");
    const auto song = userDataFolder.getChildFile ("Songs/song.wav");
    writeWav (kick, 0.5);
    writeWav (song, 61.0);

    {
        auto& lib = startLibrary();
        EXPECT_EQ (lib.getRememberedFolders(), juce::StringArray (remembered.getFullPathName()));
        lib.addAudioFile (kick).setProperty ("rating", 5, nullptr);
        lib.addAudioFile (song);
        // No entry 42 exists yet, so the call adds one. It lands in the samples tree behind the
        // kick, as the second child, with the type "clip".
        lib.getClipEntry (42).setProperty ("owned", 1, nullptr);

        juce::ValueTree preset ("Preset");
        preset.setProperty ("name", "Warm Pad", nullptr).setProperty ("tags", "warm,pad", nullptr).setProperty ("id", 311, nullptr);
        // The nested child and the fractional number check that the files keep deeper levels and
        // doubles, not just flat text properties.
        preset.appendChild (juce::ValueTree ("asset").setProperty ("id", 9, nullptr).setProperty ("rate", 0.25, nullptr), nullptr);
        lib.getProductPresets ("Fervor Synth").appendChild (preset, nullptr);
        // The product node is made by asking for it, as with "Fervor Synth" above, so a product
        // without presets goes through the round trip too.
        lib.getProductPresets ("Reverb");
        lib.storePack ("Fervor Synth", juce::ValueTree ("object").setProperty ("id", 1, nullptr).setProperty ("name", "Pads", nullptr)
                                                                 .setProperty ("price", 4.99, nullptr));
        stopLibrary();
    }

    // Kept as text now, because the second exit overwrites these files and the last loop needs the
    // first exit's state to compare with.
    juce::String written[LibraryFiles::numNames];

    for (int i = 0; i < LibraryFiles::numNames; ++i)
        written[i] = xmlOf (readFile ((LibraryFiles::Name) i));

    EXPECT_EQ (xmlOf (readFile (LibraryFiles::settings)), xmlOf (settingsNaming ({ remembered.getFullPathName() })))
        << "a remembered folder that no longer exists is not written back";

    // A start restores what the exit before it wrote, to the property; its own exit writes the
    // same files again.
    auto& lib = startLibrary();
    EXPECT_EQ (xmlOf (lib.samples), written[LibraryFiles::samples]);
    EXPECT_EQ (xmlOf (lib.tracks), written[LibraryFiles::tracks]);
    EXPECT_EQ (xmlOf (lib.presets), written[LibraryFiles::presets]);
    EXPECT_EQ (xmlOf (lib.packs), written[LibraryFiles::packs]);
    EXPECT_EQ (lib.getRememberedFolders(), juce::StringArray (remembered.getFullPathName()));

    EXPECT_EQ ((int) lib.samples.getChild (0).getProperty ("rating"), 5);
    EXPECT_EQ (lib.samples.getChild (1).getType().toString(), "clip");
    EXPECT_EQ (lib.presets.getChildWithName ("Fervor Synth").getChild (0).getChild (0).getProperty ("rate"), juce::var (0.25));
    EXPECT_EQ (lib.packs.getChildWithName ("Fervor Synth").getChild (0).getProperty ("price"), juce::var (4.99));

    stopLibrary();

    for (int i = 0; i < LibraryFiles::numNames; ++i)
        EXPECT_EQ (xmlOf (readFile ((LibraryFiles::Name) i)), written[i]) << LibraryFiles::fileNameOf ((LibraryFiles::Name) i);
}

// Each pass builds a full library, cuts one of its five files in half and starts again. Only the
// tree of the damaged file may come up empty, and the damaged bytes must survive the next exit.
TEST_F (LibraryTest, ALibraryFileCutShortIsSetAsideAndKeepsTheOthers)
{
    for (const auto cut : { LibraryFiles::samples, LibraryFiles::tracks, LibraryFiles::presets, LibraryFiles::packs, LibraryFiles::settings })
    {
        SCOPED_TRACE (LibraryFiles::fileNameOf (cut));
        // Each pass has to begin with no library. Entries or set-aside files from the pass before
        // would upset the counts below.
        libraryFolder.deleteRecursively();
        scanFolder().deleteRecursively();

        const auto remembered = userDataFolder.getChildFile ("Remembered");
        remembered.createDirectory();
        ASSERT_TRUE (LibraryFiles::write (LibraryFiles::fileOf (LibraryFiles::settings), settingsNaming ({ remembered.getFullPathName() })));
        // These two are filed by the scan at the start, with no call to addAudioFile: half a
        // second goes to the samples and exactly 60 seconds to the tracks.
        writeWav (scanFolder().getChildFile ("a.wav"), 0.5);
        writeWav (scanFolder().getChildFile ("b.wav"), 60.0);

        {
            auto& lib = startLibrary();
            lib.getProductPresets ("Fervor Synth").appendChild (juce::ValueTree ("Preset").setProperty ("name", "A", nullptr), nullptr);
            lib.storePack ("Fervor Synth", juce::ValueTree ("object").setProperty ("id", 1, nullptr).setProperty ("name", "P", nullptr));
            stopLibrary();
        }

        scanFolder().deleteRecursively();   // what the trees hold now comes from the files alone
        const auto file = LibraryFiles::fileOf (cut);
        auto bytes = bytesOf (file);
        // With at least 9 bytes the halving leaves 4 or more, so the start meets a truncated file
        // and not an empty one.
        ASSERT_GT (bytes.getSize(), 8u);
        // The block keeps its leading half and serves twice: as the new content of the file, and
        // as the expected content of the copy set aside.
        bytes.setSize (bytes.getSize() / 2);
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

        auto& lib = startLibrary();
        // Held by value, because the path in it is needed again after the library has been
        // stopped.
        const auto status = lib.getFileStatus (cut);
        EXPECT_EQ (status.state, LibraryFiles::Status::keptAside);
        EXPECT_EQ (bytesOf (status.keptAsideAs), bytes) << "the damaged file is kept byte for byte";

        // One entry was stored in each tree, so a count of 1 shows that a file was restored, and 0
        // that its tree started empty. When the settings are cut, all four trees keep their entry
        // and only the remembered folder is lost.
        EXPECT_EQ (lib.samples.getNumChildren(), cut == LibraryFiles::samples ? 0 : 1);
        EXPECT_EQ (lib.tracks.getNumChildren(), cut == LibraryFiles::tracks ? 0 : 1);
        EXPECT_EQ (lib.presets.getNumChildren(), cut == LibraryFiles::presets ? 0 : 1);
        EXPECT_EQ (lib.packs.getNumChildren(), cut == LibraryFiles::packs ? 0 : 1);
        EXPECT_EQ (lib.getRememberedFolders().size(), cut == LibraryFiles::settings ? 0 : 1);

        // The settings are not in this list; the count of remembered folders above stands for
        // them.
        for (const auto other : { LibraryFiles::samples, LibraryFiles::tracks, LibraryFiles::presets, LibraryFiles::packs })
        {
            if (other != cut)
            {
                EXPECT_EQ (lib.getFileStatus (other).state, LibraryFiles::Status::read) << LibraryFiles::fileNameOf (other);
            }
        }

        stopLibrary();

        // The exit writes every tree again; the others still hold what they held.
        EXPECT_EQ (readFile (LibraryFiles::samples).getNumChildren(), cut == LibraryFiles::samples ? 0 : 1);
        EXPECT_EQ (readFile (LibraryFiles::packs).getNumChildren(), cut == LibraryFiles::packs ? 0 : 1);
        // The exit puts a readable file back in the damaged one's place, and the set-aside copy
        // has to remain beside it.
        EXPECT_TRUE (readFile (cut).isValid());
        EXPECT_TRUE (status.keptAsideAs.existsAsFile());
    }
}

//==============================================================================
// The entry counter

TEST_F (LibraryTest, EveryFilingTakesTheNextNumberAndTheCounterOutlivesTheProgram)
{
    // The start does not file what lies in this folder. If it did, the counter would have moved on
    // before the first check.
    writeWav (userDataFolder.getChildFile ("In/one.wav"), 0.2);
    writeWav (userDataFolder.getChildFile ("In/two.wav"), 0.2);
    const auto one = userDataFolder.getChildFile ("In/one.wav");
    const auto two = userDataFolder.getChildFile ("In/two.wav");

    {
        auto& lib = startLibrary();
        EXPECT_EQ (lib.getUidCounter(), LibraryManager::firstUid);
        EXPECT_EQ ((int) lib.addAudioFile (one).getProperty ("UID"), 10000);
        EXPECT_EQ ((int) lib.addAudioFile (two).getProperty ("UID"), 10001);
        // Filing a known path reuses its entry but still takes a number: the three calls give
        // 10000, 10001 and 10002, while the tree keeps two children.
        EXPECT_EQ ((int) lib.addAudioFile (one).getProperty ("UID"), 10002) << "filed again, numbered again";
        EXPECT_EQ (lib.samples.getNumChildren(), 2);

        // A counter of 0 is first set to 1.
        lib.setUidCounter (0);
        // An entry gets the counter's present value and the counter then goes up by one, so 1 is
        // given out and 2 is left.
        EXPECT_EQ ((int) lib.addAudioFile (two).getProperty ("UID"), 1);
        EXPECT_EQ (lib.getUidCounter(), 2);

        // No filing above reaches this number, so finding it in the files proves that the counter
        // itself was saved.
        lib.setUidCounter (10057);
        stopLibrary();
    }

    EXPECT_EQ ((int) readFile (LibraryFiles::samples).getProperty ("UID"), 10057);
    EXPECT_EQ ((int) readFile (LibraryFiles::tracks).getProperty ("UID"), 10057);

    // Only "Samples" carries the counter into the next start.
    auto tracks = readFile (LibraryFiles::tracks);
    // The two files now disagree, which shows which of them the start goes by.
    tracks.setProperty ("UID", 50000, nullptr);
    ASSERT_TRUE (LibraryFiles::write (LibraryFiles::fileOf (LibraryFiles::tracks), tracks));

    auto& lib = startLibrary();
    EXPECT_EQ (lib.getUidCounter(), 10057);
    // The saved number is the next free one, not the last one used, so the first filing after a
    // start takes it as it is.
    EXPECT_EQ ((int) lib.addAudioFile (one).getProperty ("UID"), 10057);
    EXPECT_EQ (lib.getUidCounter(), 10058);
}

//==============================================================================
// Filing audio files

TEST_F (LibraryTest, UnderSixtyWholeSecondsIsASampleAndFromSixtyOnATrack)
{
    // 59.9 seconds count as 59 whole ones, which is below 60. Rounding to the nearest second would
    // make this file a track.
    const auto shortFile = userDataFolder.getChildFile ("Takes/almost a minute.wav");
    const auto longFile = userDataFolder.getChildFile ("Takes/a minute.wav");
    writeWav (shortFile, 59.9);
    writeWav (longFile, 60.0);

    auto& lib = startLibrary();
    const auto sample = lib.addAudioFile (shortFile);
    const auto track = lib.addAudioFile (longFile);

    ASSERT_TRUE (sample.hasType ("Sample"));
    ASSERT_TRUE (track.hasType ("Track"));
    EXPECT_EQ (sample.getParent(), lib.samples);
    EXPECT_EQ (track.getParent(), lib.tracks);

    // The file has 59.9 * 8000 = 479200 frames. The expected value repeats the division, with the
    // frame count as a float, which holds this number exactly.
    EXPECT_DOUBLE_EQ ((double) sample.getProperty ("length"), (double) (float) 479200 / 8000.0);
    EXPECT_DOUBLE_EQ ((double) sample.getProperty ("duration"), (double) sample.getProperty ("length"));
    EXPECT_DOUBLE_EQ ((double) track.getProperty ("length"), 60.0);

    for (const auto& entry : { sample, track })
    {
        // Both entries come from the same folder, whose name they take as the artist. The
        // comparison only picks the file that belongs to the entry.
        const auto file = entry == sample ? shortFile : longFile;
        EXPECT_EQ (entry.getProperty ("path").toString(), file.getFullPathName());
        EXPECT_EQ (entry.getProperty ("originalFile").toString(), file.getFullPathName());
        EXPECT_EQ (entry.getProperty ("source").toString(), file.getFullPathName());
        EXPECT_EQ (entry.getProperty ("artist").toString(), "Takes");
        EXPECT_EQ (entry.getProperty ("name").toString(), file.getFileNameWithoutExtension());
        EXPECT_EQ (entry.getProperty ("title").toString(), file.getFileNameWithoutExtension());
    }

    // Not audio, or missing: nothing is filed.
    const auto text = userDataFolder.getChildFile ("Takes/notes.wav");
    // The extension alone is not enough: this file is named like audio but cannot be read as
    // audio, and addTrackEntry must refuse it as well.
    text.replaceWithText ("not audio");
    EXPECT_FALSE (lib.addAudioFile (text).isValid());
    EXPECT_FALSE (lib.addAudioFile (userDataFolder.getChildFile ("Takes/gone.wav")).isValid());
    EXPECT_FALSE (lib.addTrackEntry (text).isValid());
    EXPECT_EQ (lib.samples.getNumChildren() + lib.tracks.getNumChildren(), 2);
}

// Samples lose certain punctuation from "title" and "filename", while "name" keeps the file's name
// without its extension. The last case is 60 seconds long, so it is a track and keeps its "#", ","
// and "@".
TEST_F (LibraryTest, SamplesGetLegalTitlesAndTracksKeepTheirNames)
{
    auto& lib = startLibrary();

    struct Case { const char* file; double seconds; const char* title; };
    const Case cases[] = {
        { "a#b,c.wav",        0.1,  "abc" },
        { "x@y;z:q^w|e.wav",  0.1,  "xyzqwe" },
        { "plain name.wav",   0.1,  "plain name" },
        { "live #1, take@2.wav", 60.0, "live #1, take@2" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        const auto file = userDataFolder.getChildFile ("Names").getChildFile (c.file);
        writeWav (file, c.seconds);
        const auto entry = lib.addAudioFile (file);
        ASSERT_TRUE (entry.isValid());
        EXPECT_EQ (entry.getProperty ("title").toString(), c.title);
        EXPECT_EQ (entry.getProperty ("filename").toString(), c.title);
        EXPECT_EQ (entry.getProperty ("name").toString(), file.getFileNameWithoutExtension());
    }
}

// Covers the rules for names and folders. A lower-case "_p" at the end of the name is passed over
// while "_P" is filed, and ".flac" inside a name does not matter.
TEST_F (LibraryTest, ScansPassOverStorePreviewsAndTheOtherProductsFolder)
{
    const auto folder = userDataFolder.getChildFile ("Loops");
    writeWav (folder.getChildFile ("loop_p.wav"), 0.1);
    writeWav (folder.getChildFile ("loop_P.wav"), 0.1);
    writeWav (folder.getChildFile ("loop.flac.wav"), 0.1);
    // The skipped folder counts only as the direct parent: direct.wav is left out, but deep.wav,
    // one folder further down, is filed.
    writeWav (folder.getChildFile (juce::String (LibraryManager::skippedProductFolderName) + "/direct.wav"), 0.1);
    writeWav (folder.getChildFile (juce::String (LibraryManager::skippedProductFolderName) + "/Kit/deep.wav"), 0.1);
    // This file is outside the folder handed to the scan below, yet it is expected among the
    // entries.
    writeWav (userDataFolder.getChildFile ("Downloads/API/Media/bought.wav"), 0.1);
    folder.getChildFile ("readme.txt").replaceWithText ("not audio");

    auto& lib = startLibrary();
    scan (folder);

    juce::StringArray filed;

    for (const auto& entry : lib.samples)
        filed.add (juce::File (entry.getProperty ("path").toString()).getFileName());

    // Sorted so that the check does not depend on the order of filing. The sort heeds case, so the
    // expected text has one fixed order.
    filed.sort (false);
    EXPECT_EQ (filed.joinIntoString ("|"), "bought.wav|deep.wav|loop.flac.wav|loop_P.wav");
    // The rule holds for filing a single file too, not just for scans.
    EXPECT_FALSE (lib.addAudioFile (folder.getChildFile ("loop_p.wav")).isValid());
    EXPECT_TRUE (lib.root.getChildWithName ("directories").getChildWithProperty ("path", folder.getFullPathName()).isValid());
}

// The file is filed at the first start, edited, then met again by the second start and by an
// explicit scan. One entry must last through all of it, with its length and number renewed.
TEST_F (LibraryTest, ARescanUpdatesEntriesInPlaceWithNewNumbers)
{
    const auto file = scanFolder().getChildFile ("Kit/hat.wav");
    writeWav (file, 0.5);

    {
        auto& lib = startLibrary();
        ASSERT_EQ (lib.samples.getNumChildren(), 1);
        // Filing does not set a rating, so finding it later proves that the old entry was kept and
        // not replaced by a new one.
        lib.samples.getChild (0).setProperty ("rating", 4, nullptr);
        stopLibrary();
    }

    writeWav (file, 1.5);   // edited since

    auto& lib = startLibrary();
    ASSERT_EQ (lib.samples.getNumChildren(), 1) << "the restored entry is updated, not doubled";
    const auto entry = lib.samples.getChild (0);
    // Copied out before the scan, because the entry is a handle to the live node. Read afterwards,
    // the number would be compared with itself.
    const int firstUid = entry.getProperty ("UID");
    EXPECT_EQ ((int) entry.getProperty ("rating"), 4);
    EXPECT_DOUBLE_EQ ((double) entry.getProperty ("length"), 1.5);
    EXPECT_DOUBLE_EQ ((double) entry.getProperty ("duration"), 1.5);

    scan (scanFolder());
    ASSERT_EQ (lib.samples.getNumChildren(), 1);
    EXPECT_EQ (lib.samples.getChild (0), entry) << "the same tree object";
    EXPECT_GT ((int) entry.getProperty ("UID"), firstUid);
}

// Starts with an entry that has just a path and a title. The title stays, while the name, the
// artist and the length are filled in from the file, its folder and its audio.
TEST_F (LibraryTest, ReadingMetadataFillsOnlyWhatAnEntryLacks)
{
    const auto file = userDataFolder.getChildFile ("Clips/clip one.wav");
    writeWav (file, 2.0);
    auto& lib = startLibrary();

    juce::ValueTree fromStore ("clip");
    fromStore.setProperty ("path", file.getFullPathName(), nullptr).setProperty ("title", "Store Title", nullptr);
    lib.readAudioMetadata (fromStore);

    EXPECT_EQ (fromStore.getProperty ("title").toString(), "Store Title");
    EXPECT_EQ (fromStore.getProperty ("name").toString(), "clip one");
    EXPECT_EQ (fromStore.getProperty ("artist").toString(), "Clips");
    EXPECT_DOUBLE_EQ ((double) fromStore.getProperty ("length"), 2.0);

    juce::ValueTree relative ("clip");
    relative.setProperty ("path", "Clips/clip one.wav", nullptr);
    lib.readAudioMetadata (relative);
    // Only "path" itself is left, so nothing was added, although a file does lie at that place
    // below the user data folder.
    EXPECT_EQ (relative.getNumProperties(), 1) << "a path that is not a full one names no file";
}

TEST_F (LibraryTest, TheScannerMeasuresEachFileWithoutTheLibrary)
{
    // Listing and measuring need no library: a scan works its file list out first and only then
    // waits for the library lock, so the lock is held only while entries are filed.
    const auto folder = userDataFolder.getChildFile ("Listed");
    writeWav (folder.getChildFile ("a.wav"), 0.25, 44100.0);
    writeWav (folder.getChildFile ("Sub/b.aiff.wav"), 0.5, 48000.0);

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // The relative path adds nothing to the list, and the file in "Sub" shows that folders below
    // the given one are searched as well.
    const auto files = AudioScanner::collectFiles (formats, { folder.getFullPathName(), "relative/folder" }, [] { return false; });
    ASSERT_EQ (files.size(), 2);

    for (const auto& file : files)
    {
        const auto facts = AudioScanner::measure (formats, file);
        ASSERT_TRUE (facts.has_value());
        EXPECT_EQ (facts->wholeSeconds(), 0);
        // The expected length is chosen by file name, so the order of the list does not matter.
        // 0.25 s at 44100 Hz is 11025 frames and 0.5 s at 48000 Hz is 24000, both whole numbers.
        EXPECT_NEAR (facts->lengthSeconds(), file.getFileName() == "a.wav" ? 0.25 : 0.5, 1e-6);
    }

    auto& lib = startLibrary();
    {
        // While another thread holds the library, the scan gets as far as filing and waits there.
        const juce::ScopedLock held (lib.lock);
        lib.addScanDirectory (folder);
        // False means the scan was not finished after 200 ms. It cannot finish as long as this
        // block holds the lock, so the outcome does not depend on the machine's speed.
        EXPECT_FALSE (lib.waitForScan (200));
        EXPECT_EQ (lib.samples.getNumChildren(), 0);
    }

    // Has to stand outside the block: the lock is released at its closing brace, and only then can
    // the scan file its two entries.
    ASSERT_TRUE (lib.waitForScan (60000));
    EXPECT_EQ (lib.samples.getNumChildren(), 2);
}
