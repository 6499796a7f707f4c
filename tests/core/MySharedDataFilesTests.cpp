// The files the shared data object reads at start (the user file, the settings file, the
// plug-in list, a MIDI map file) come from disk and may be damaged or hostile: each is read
// through the checked readers, and one that cannot be read is kept aside, never overwritten.

#include <gtest/gtest.h>
#include "core/MySharedData.h"
#include "support/TestHelpers.h"
#include "../fuzz/UserFileFuzzEntry.h"

#include <sys/stat.h>

namespace
{
// A constant reading of 60,000 ms, so code that asks MySharedData's clock gets the same answer
// whatever the real time is.
juce::uint32 wellAfterStart()  { return 60000; }

// One damaged file for the table-driven tests: what labels the row in failure messages, and bytes
// is both what gets written and what the kept-aside copy must equal.
struct BadInput
{
    const char* what;
    juce::MemoryBlock bytes;
};

juce::MemoryBlock textBytes (const juce::String& text)
{
    // The byte count leaves out the terminating null, so the file holds the text and nothing after
    // it.
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

/** A user tree with every kind of property value, as an account, windows and colours fill it. */
juce::ValueTree fullUserTree()
{
    juce::ValueTree tree ("userData");
    tree.setProperty ("id", 42, nullptr);
    tree.setProperty ("email", "someone@example.com", nullptr);
    // The two escaped bytes are one accented letter in UTF-8, giving three characters in four
    // bytes. The CharPointer_UTF8 wrapper is needed because a plain char literal is taken as
    // ASCII.
    tree.setProperty ("name", juce::String (juce::CharPointer_UTF8 ("Zo\xc3\xab")), nullptr);
    // The cast applies before the shift, so this is 1,099,511,627,776, too large for 32 bits, and
    // the value has to be stored as a 64-bit integer.
    tree.setProperty ("signedInAt", (juce::int64) 1 << 40, nullptr);
    tree.setProperty ("verified", true, nullptr);
    tree.setProperty ("token", juce::MemoryBlock ("\x01\x02\x03", 3), nullptr);
    // An array inside an array makes the reader descend into nested values, with a string, an
    // integer and a double along the way.
    tree.setProperty ("roles", juce::Array<juce::var> { "a", 2, juce::Array<juce::var> { 3.5 } }, nullptr);

    juce::ValueTree product ("FervorSynth");
    product.setProperty ("version", 8.27, nullptr);
    product.setProperty ("UISeedColor", "ff123456", nullptr);
    product.setProperty ("width", 800, nullptr);
    tree.appendChild (product, nullptr);
    tree.appendChild (juce::ValueTree ("MultiBandEQ2").setProperty ("width", 300, nullptr).setProperty ("height", 200, nullptr), nullptr);
    return tree;
}

/** Each test starts with no shared object alive and no files in the data root. Releasing the
    shared object writes the user file. */
class SharedDataFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MySharedData::millisecondClock = wellAfterStart;
        juce::Desktop::getInstance();
        userDataFolder.deleteRecursively();
    }

    // Returns void because the ASSERT macros need it; a failed one leaves only this helper, not
    // the test that called it.
    static void writeFile (const juce::File& file, const juce::MemoryBlock& bytes)
    {
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        ASSERT_TRUE (file.create());
        // An empty block has to stop at create(): replaceWithData() with zero bytes deletes the
        // file, and the empty-file case would turn into the missing-file case.
        ASSERT_TRUE (bytes.isEmpty() || file.replaceWithData (bytes.getData(), bytes.getSize()));
    }

    static void expectKeptAside (const juce::File& file, const juce::MemoryBlock& bytes, const char* what)
    {
        // Looks for the plain name, such as "user.corrupt" for "user". This is the name of the
        // first file set aside, so callers start from an empty data folder.
        const auto aside = file.getSiblingFile (file.getFileName() + ".corrupt");
        juce::MemoryBlock held;
        EXPECT_TRUE (aside.loadFileAsData (held)) << what;
        EXPECT_TRUE (held == bytes) << what;
    }
};
} // namespace

//==============================================================================
TEST_F (SharedDataFilesTest, UnreadableUserFileGivesAFreshTreeAndIsKeptAside)
{
    // The framework's own reader overflows the stack on the deep file and spends a long time and
    // gigabytes on the claimed array.
    const auto valid = fervor::fuzz::valueTreeBytes (fullUserTree());
    // Well formed and of the right type, with properties p0 to p1999, so only their number can
    // make the reader refuse it.
    juce::ValueTree crowded ("userData");
    for (int i = 0; i < 2000; ++i)
        crowded.setProperty ("p" + juce::String (i), i, nullptr);

    const BadInput inputs[] = {
        { "300,000 levels deep",        fervor::fuzz::deeplyNestedUserFile (300000) },
        { "200 million elements claimed", fervor::fuzz::hugeArrayClaimUserFile (200000000) },
        { "not a value tree",           textBytes ("\x07\x01garbage that is not a value tree") },
        { "truncated",                  juce::MemoryBlock (valid.getData(), valid.getSize() - 6) },
        { "another kind of tree",       fervor::fuzz::valueTreeBytes (juce::ValueTree ("preset")) },
        { "more properties than a user tree holds", fervor::fuzz::valueTreeBytes (crowded) },
    };

    for (const auto& input : inputs)
    {
        // Clears the previous row's kept-aside file too. Otherwise this row's copy would get a
        // different name and expectKeptAside() would compare against the old one.
        userDataFolder.deleteRecursively();
        writeFile (MySharedData::getUserFile(), input.bytes);

        {
            // The inner scope matters: the shared object is released at its closing brace, which
            // writes the new user file that the checks below read.
            auto shared = getSharedData();
            const auto tree = shared->getUserTree();
            EXPECT_EQ (tree.getType().toString(), "userData") << input.what;
            EXPECT_EQ (tree.getNumProperties(), 0) << input.what;
            // A fresh tree is not quite empty: it has no properties but already holds one child
            // for the running product.
            ASSERT_EQ (tree.getNumChildren(), 1) << input.what;
            EXPECT_EQ (tree.getChild (0).getType().toString(), "FervorSynth") << input.what;
            EXPECT_EQ (shared->getUserId(), -1) << input.what;
        }

        // The release wrote a fresh user file; the unreadable one is kept as it was.
        expectKeptAside (MySharedData::getUserFile(), input.bytes, input.what);
        // Reads the replacement from disk again, showing that the refused input did not stop a
        // readable file from being written in its place.
        EXPECT_TRUE (MySharedData::readUserFile (MySharedData::getUserFile()).tree.hasType ("userData")) << input.what;
    }
}

TEST_F (SharedDataFilesTest, ValidUserFileIsReadAsWrittenAndStaysInPlace)
{
    const auto tree = fullUserTree();
    const auto file = MySharedData::getUserFile();
    writeFile (file, fervor::fuzz::valueTreeBytes (tree));

    // Read directly before a shared object exists, so the comparison sees the file exactly as the
    // test wrote it.
    const auto contents = MySharedData::readUserFile (file);
    EXPECT_TRUE (contents.tree.isEquivalentTo (tree));
    EXPECT_EQ (contents.keptAside, juce::File());
    EXPECT_TRUE (contents.replaceable);
    EXPECT_TRUE (file.existsAsFile());

    auto shared = getSharedData();
    EXPECT_EQ (shared->getUserId(), 42);
    EXPECT_EQ (shared->getUserName(), juce::String (juce::CharPointer_UTF8 ("Zo\xc3\xab")));
    // The window name differs from the stored node name "MultiBandEQ2", so this also covers the
    // step that drops spaces and the hyphen to find the 300 x 200 entry.
    EXPECT_EQ (shared->getWindowSize ("Multi Band EQ-2"), juce::Rectangle<int> (0, 0, 300, 200));
    EXPECT_EQ (shared->getProductTree().getProperty ("UISeedColor").toString(), "ff123456");
    EXPECT_EQ (settingsFolder.findChildFiles (juce::File::findFiles, false, "*.corrupt").size(), 0);
}

TEST_F (SharedDataFilesTest, EmptyOrMissingUserFileIsNothingToKeep)
{
    const auto file = MySharedData::getUserFile();
    // The file does not exist yet, as SetUp() emptied the folder; the zero-length case follows.
    // Both give an invalid tree, and the empty file stays where it is with no copy made.
    EXPECT_FALSE (MySharedData::readUserFile (file).tree.isValid());

    writeFile (file, {});
    const auto contents = MySharedData::readUserFile (file);
    EXPECT_FALSE (contents.tree.isValid());
    EXPECT_EQ (contents.keptAside, juce::File());
    EXPECT_TRUE (file.existsAsFile());
}

TEST_F (SharedDataFilesTest, KeptAsideFilesNeverReplaceEachOther)
{
    const auto file = MySharedData::getUserFile();
    const auto first = textBytes ("first damaged file");
    const auto second = textBytes ("second damaged file");

    writeFile (file, first);
    const auto firstAside = MySharedData::readUserFile (file).keptAside;
    // The same path is damaged a second time while the first copy is still there, so the second
    // copy has to take another name.
    writeFile (file, second);
    const auto secondAside = MySharedData::readUserFile (file).keptAside;

    EXPECT_EQ (firstAside.getFileName(), "user.corrupt");
    EXPECT_NE (secondAside, firstAside);
    juce::MemoryBlock a, b;
    ASSERT_TRUE (firstAside.loadFileAsData (a));
    ASSERT_TRUE (secondAside.loadFileAsData (b));
    // Comparing contents as well as names shows that the first copy was not overwritten by the
    // second.
    EXPECT_TRUE (a == first);
    EXPECT_TRUE (b == second);
}

//==============================================================================
TEST_F (SharedDataFilesTest, UnreadableSettingsFileIsKeptAsideAndDefaultsApply)
{
    // The framework's XML parser overflows the stack on the first two.
    const BadInput inputs[] = {
        { "entities that expand into each other", textBytes (fervor::fuzz::xmlEntityCycle) },
        { "100,000 elements deep",                 textBytes (fervor::fuzz::deeplyNestedXml (100000)) },
        { "not XML",                               textBytes ("CPRP\x01\x02\x03 not a settings file") },
        { "another kind of XML",                   textBytes ("<KNOWNPLUGINS/>") },
        { "processing instruction then text",      fervor::test::fixtureBytes ("outside_input/settings_pi_then_text.settings") },
    };

    // Each row goes through a whole life of the shared object: start with the damaged file, check
    // the defaults, release, then look at what is on disk.
    for (const auto& input : inputs)
    {
        userDataFolder.deleteRecursively();
        writeFile (MySharedData::getSettingsFile(), input.bytes);

        {
            auto shared = getSharedData();
            // None of the inputs supplies an account address, so this value can only come from the
            // defaults.
            EXPECT_EQ (shared->getPlaceholderAccountEmail(), "guest@localhost") << input.what;
            EXPECT_EQ (shared->getSettings().getFile(), MySharedData::getSettingsFile()) << input.what;
        }

        expectKeptAside (MySharedData::getSettingsFile(), input.bytes, input.what);
        auto rewritten = juce::parseXML (MySharedData::getSettingsFile());
        ASSERT_NE (rewritten, nullptr) << input.what;
        // The root tag decides whether well-formed XML counts as settings: the KNOWNPLUGINS row
        // parses but is still set aside, and the file that replaces it has the PROPERTIES root.
        EXPECT_TRUE (rewritten->hasTagName ("PROPERTIES")) << input.what;
    }
}

TEST_F (SharedDataFilesTest, UnreadablePluginListIsKeptAsideAndRebuilt)
{
    // The wrong-kind row mirrors the one for settings: here a PROPERTIES root is the well-formed
    // document that must be refused.
    const BadInput inputs[] = {
        { "entities that expand into each other", textBytes (fervor::fuzz::xmlEntityCycle) },
        { "100,000 elements deep",                 textBytes (fervor::fuzz::deeplyNestedXml (100000)) },
        { "another kind of XML",                   textBytes ("<PROPERTIES/>") },
        { "processing instruction then text",      fervor::test::fixtureBytes ("outside_input/plugins_pi_then_text.xml") },
        { "ends in an invalid byte",               fervor::test::fixtureBytes ("outside_input/plugins_invalid_utf8.xml") },
    };

    for (const auto& input : inputs)
    {
        userDataFolder.deleteRecursively();
        writeFile (MySharedData::getPluginListFile(), input.bytes);

        {
            auto shared = getSharedData();
            // The list is rebuilt without help from the file, and the same 20 entries are then
            // expected as child elements of the rewritten XML.
            EXPECT_EQ (shared->knownPluginList.getNumTypes(), 20) << input.what;
        }

        expectKeptAside (MySharedData::getPluginListFile(), input.bytes, input.what);
        auto rewritten = juce::parseXML (MySharedData::getPluginListFile());
        ASSERT_NE (rewritten, nullptr) << input.what;
        EXPECT_EQ (rewritten->getNumChildElements(), 20) << input.what;
    }
}

TEST_F (SharedDataFilesTest, MidiMapFileIsReadThroughTheCheckedReader)
{
    auto shared = getSharedData();
    const auto file = midiMapsFolder.getChildFile ("Lead");

    juce::ValueTree map ("MidiMap");
    map.appendChild (juce::ValueTree ("entry").setProperty ("cc", 74, nullptr), nullptr);
    writeFile (file, fervor::fuzz::valueTreeBytes (map));
    EXPECT_TRUE (shared->loadMidiMapFile ("Lead").isEquivalentTo (map));

    // Reuses the name that has just loaded successfully, so the second call must read the disk
    // again and report the refusal as an invalid tree, not return the earlier map.
    writeFile (file, fervor::fuzz::deeplyNestedUserFile (300000));
    EXPECT_FALSE (shared->loadMidiMapFile ("Lead").isValid());
}

TEST_F (SharedDataFilesTest, UserFileIsReadableByItsUserOnly)
{
    // An older file written with the process's default permissions is replaced by a private one.
    const auto file = MySharedData::getUserFile();
    writeFile (file, fervor::fuzz::valueTreeBytes (fullUserTree()));
    // Sets the mode explicitly so that the starting point does not depend on the umask the tests
    // run under.
    ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0644), 0);

    {
        auto shared = getSharedData();
        // Saves explicitly so that the mode can be checked while the shared object is alive,
        // without waiting for the write on release.
        ASSERT_TRUE (shared->saveUserData());

        struct stat info {};
        ASSERT_EQ (::stat (file.getFullPathName().toRawUTF8(), &info), 0);
        // The mask strips the file type bits from st_mode, leaving the permissions: 0600 is read
        // and write for the owner and nothing for group or others.
        EXPECT_EQ (info.st_mode & 0777, 0600u);
        EXPECT_EQ (shared->getUserId(), 42);
    }

    // By now the release has written the file once more, and its content must still be readable to
    // the process that owns it.
    EXPECT_TRUE (MySharedData::readUserFile (file).tree.isValid());
}
