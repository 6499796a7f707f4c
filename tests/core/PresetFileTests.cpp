// The preset file format: the exact bytes a save writes, the hexadecimal state text, names made
// safe for the file system, and what reading makes of files that are not presets.

#include <gtest/gtest.h>

#include "core/processor/PresetFile.h"
#include "support/TestHelpers.h"

namespace
{
// Input for the byte comparison with presets/golden.fx. A ValueTree keeps its properties in the
// order they were set, so reordering these lines can change the saved bytes just as a new value
// can.
juce::ValueTree goldenMeta()
{
    juce::ValueTree meta ("meta");
    meta.setProperty ("name", "Warm Pad", nullptr);
    meta.setProperty ("pack", "Factory", nullptr);
    meta.setProperty ("tags", "pad, warm, slow attack", nullptr);
    meta.setProperty ("comments", "Two detuned saws through the low-pass filter", nullptr);
    meta.setProperty ("product_name", "Fervor Synth", nullptr);
    meta.setProperty ("product_version", PresetFile::versionText(), nullptr);
    meta.setProperty ("id", 1234, nullptr);
    meta.setProperty ("owned", true, nullptr);

    juce::ValueTree asset ("asset");
    asset.setProperty ("id", 77, nullptr);
    asset.setProperty ("download_link", "https://store.example/audio/room.wav", nullptr);
    meta.appendChild (asset, nullptr);
    return meta;
}

const juce::uint8 goldenState[] = { 0x00, 0x0a, 0xff, 0x10, 0xab, 0x7f, 0x80, 0x01 };
} // namespace

TEST (PresetFile, ASavedPresetMatchesTheGoldenFileByteForByte)
{
    // Each byte becomes two lower-case digits with one blank between bytes and none at the end:
    // 0x0a gives "0a", keeping its zero.
    const auto hex = PresetFile::toHexState (goldenState, sizeof (goldenState));
    EXPECT_EQ (hex, "00 0a ff 10 ab 7f 80 01");

    const auto preset = PresetFile::makePresetTree (goldenMeta(), hex, "Warm Pad");
    const auto target = juce::File::createTempFile (".fx");
    ASSERT_TRUE (PresetFile::write (preset, target));

    juce::MemoryBlock written, golden;
    ASSERT_TRUE (target.loadFileAsData (written));
    golden = fervor::test::fixtureBytes ("presets/golden.fx");
    // An empty fixture is reported here, before the comparison could blame the written file.
    ASSERT_GT (golden.getSize(), 0u);
    EXPECT_EQ (written, golden) << written.toString();

    const auto text = written.toString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Preset "));
    // Removing every CR LF pair first means that any LF still left stood alone.
    EXPECT_FALSE (text.replace ("\r\n", {}).containsChar ('\n')) << "every line ends in CR LF";
    EXPECT_TRUE (text.contains ("state=\"00 0a ff 10 ab 7f 80 01\""));
    target.deleteFile();
}

TEST (PresetFile, StateTextDecodesInEitherCaseWithOrWithoutBlanks)
{
    struct Case { const char* text; std::vector<juce::uint8> bytes; };
    // Blanks and line breaks are skipped and digits taken in pairs: in the third case "0a" and
    // "Ff" give two bytes and the single "1" gives none. Text without hexadecimal digits decodes
    // to an empty block, not an error.
    const Case cases[] = {
        { "00 0a ff 10", { 0x00, 0x0a, 0xff, 0x10 } },
        { "000AFF10", { 0x00, 0x0a, 0xff, 0x10 } },
        { "  0a\r\n Ff  1", { 0x0a, 0xff } },   // a last unpaired digit is dropped
        { "", {} },
        { "zz yy", {} },
    };

    for (const auto& c : cases)
    {
        const auto bytes = PresetFile::fromHexState (c.text);
        // The sizes must agree before memcmp reads that many bytes from both sides.
        ASSERT_EQ (bytes.getSize(), c.bytes.size()) << c.text;
        // An empty vector may hand out a null pointer, which memcmp must not be given, so the
        // comparison is skipped.
        EXPECT_TRUE (c.bytes.empty() || std::memcmp (bytes.getData(), c.bytes.data(), c.bytes.size()) == 0) << c.text;
    }
}

TEST (PresetFile, NamesBecomeLegalFileNamesThatStayInTheirFolder)
{
    // Only paths are compared in this test, so the folder need not exist.
    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("presets-root");

    struct Case { const char* name; const char* expected; };
    // Illegal characters are dropped, not replaced, and leading dots go too: "../../etc" loses its
    // dots and slashes and becomes "etc", while ".." has nothing left.
    const Case cases[] = {
        { "Bass", "Bass" },
        { "Lead: \"Hot\"", "Lead Hot" },
        { "../../etc", "etc" },
        { "..", "" },
        { ".", "" },
        { "", "" },
        { "a/b\\c", "abc" },
        { ".hidden", "hidden" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (PresetFile::legalName (c.name), c.expected) << c.name;
        const auto child = PresetFile::childOf (root, c.name);

        // A name with nothing left gives the null File, so it cannot be mistaken for the root
        // folder. Any other name has to land directly inside the root.
        if (juce::String (c.expected).isEmpty())
            EXPECT_EQ (child, juce::File()) << c.name;
        else
            EXPECT_EQ (child.getParentDirectory(), root) << c.name;
    }
}

TEST (PresetFile, ReadingTellsPresetsFromEverythingElse)
{
    const auto file = juce::File::createTempFile (".fx");

    struct Case { const char* text; PresetFile::Outcome outcome; };
    // A preset needs at least one attribute on its root, but "state" is not required. An empty
    // file counts as notXml, and so does the document that declares an entity, although it is well
    // formed.
    const Case cases[] = {
        { "<Preset name=\"A\" state=\"00\"/>", PresetFile::Outcome::preset },
        { "<?xml version=\"1.0\"?>\r\n\r\n<Preset name=\"A\"><asset id=\"3\"/></Preset>", PresetFile::Outcome::preset },
        { "<Preset/>", PresetFile::Outcome::noAttributes },
        { "not xml at all", PresetFile::Outcome::notXml },
        { "<Preset name=\"A\"", PresetFile::Outcome::notXml },
        { "<!DOCTYPE x [<!ENTITY a \"b\">]><Preset name=\"&a;\"/>", PresetFile::Outcome::notXml },
        { "", PresetFile::Outcome::notXml },
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (file.replaceWithText (c.text));
        const auto contents = PresetFile::read (file);
        EXPECT_EQ (contents.outcome, c.outcome) << c.text;
        // The tree is valid only for the preset outcome, so callers may test either one.
        EXPECT_EQ (contents.tree.isValid(), c.outcome == PresetFile::Outcome::preset) << c.text;
    }

    file.deleteFile();
    // A file that is not there is told apart from one whose content is no XML.
    EXPECT_EQ (PresetFile::read (file).outcome, PresetFile::Outcome::unreadable);
}

TEST (PresetFile, AWriteThatCannotFinishLeavesTheOldFile)
{
    // createTempFile() only picks an unused name and creates nothing, so the name can serve for a
    // folder.
    const auto folder = juce::File::createTempFile ("");
    ASSERT_TRUE (folder.createDirectory());
    const auto target = folder.getChildFile ("Old.fx");
    ASSERT_TRUE (target.replaceWithText ("<Preset name=\"Old\" state=\"01\"/>"));

    // A folder where the file should go: nothing can be written, the folder and the old file stay.
    EXPECT_FALSE (PresetFile::write (juce::ValueTree ("Preset").setProperty ("name", "X", nullptr), folder));
    // The old file lies inside the folder used as the target, so it would be lost if the write
    // replaced that folder.
    EXPECT_EQ (target.loadFileAsString(), "<Preset name=\"Old\" state=\"01\"/>");

    // A good write replaces the old file whole and leaves no temporary file behind.
    ASSERT_TRUE (PresetFile::write (juce::ValueTree ("Preset").setProperty ("name", "New", nullptr), target));
    EXPECT_TRUE (target.loadFileAsString().contains ("name=\"New\""));
    // Two counts, because a temporary file could be hidden: this one expects Old.fx as the only
    // visible entry, the next finds no name starting with a dot.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, ".*"), 0);
    folder.deleteRecursively();
}
