// The settings file outlives crashes, full disks and a second process: no value that reached it is
// lost, and no value in it reaches the framework's unchecked XML parser.

#include <gtest/gtest.h>
#include "core/MySharedData.h"
#include "core/SettingsFile.h"
#include "support/ScopedHook.h"
#include "support/TestHelpers.h"

#include <cstdlib>

namespace
{
juce::File scratchFolder()
{
    // In the test process's own home folder: suites run side by side.
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("settings-file-tests");
}

/** A settings file where a test wants it, with short delays. */
std::unique_ptr<SettingsFile> openAt (const juce::File& file)
{
    static juce::InterProcessLock lock ("Fervor Synth settings");
    return SettingsFile::open (file, "Fervor Synth", lock, { 20, 50 });
}

class SettingsFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        scratchFolder().deleteRecursively();
        scratchFolder().createDirectory();
        reports().clear();
    }

    void TearDown() override
    {
        scratchFolder().deleteRecursively();
    }

    juce::File file = scratchFolder().getChildFile ("Fervor Synth.settings");
    static juce::StringArray& reports() { static juce::StringArray texts; return texts; }
    const fervor::test::ScopedHook<void (const juce::String&)> reporter { SettingsFile::saveFailureReporter, [] (const juce::String& text) { reports().add (text); } };
};
} // namespace

//==============================================================================
TEST_F (SettingsFileTest, ValuesThatAreBrokenXmlAreSavedAsText)
{
    // Each file passes the checked reader; the value it holds sent the framework's own saving
    // into an endless loop or past the end of the value.
    const struct { const char* fixture; const char* value; } cases[] = {
        { "outside_input/settings_value_pi.settings",              "<a><?x?>b</a>" },
        { "outside_input/settings_value_char_ref_at_end.settings", "x&#x" },
    };

    for (const auto& c : cases)
    {
        const auto bytes = fervor::test::fixtureBytes (c.fixture);
        ASSERT_GT (bytes.getSize(), 0u) << c.fixture;
        file.replaceWithData (bytes.getData(), bytes.getSize());

        auto settings = openAt (file);
        EXPECT_EQ (settings->getValue ("k"), c.value) << c.fixture;
        settings->setValue ("other", "1");
        EXPECT_TRUE (settings->saveChanges()) << c.fixture;
        settings.reset();

        const auto reread = SettingsFile::read (file);
        EXPECT_TRUE (reread.complete) << c.fixture;
        EXPECT_EQ (reread.values["k"], c.value) << c.fixture;
        EXPECT_EQ (reread.values["other"], "1") << c.fixture;
    }
}

TEST_F (SettingsFileTest, XmlValuesKeepTheirFormAndEveryValueReadsBackAlike)
{
    juce::StringPairArray values;
    values.set ("DEVICESETUP", "<DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\"a &amp; b\" audioDeviceRate=\"48000.0\"/>");
    values.set ("address", "http://127.0.0.1:8080/api?x=1&y=<2>");
    values.set ("control", juce::String ("a") + juce::String::charToString (1) + "b");
    values.set ("lines", "one\ntwo\tthree");

    juce::String error;
    ASSERT_TRUE (SettingsFile::write (file, values, error)) << error;

    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_NE (xml->getChildByAttribute ("name", "DEVICESETUP")->getChildByName ("DEVICESETUP"), nullptr);

    const auto reread = SettingsFile::read (file);
    ASSERT_TRUE (reread.complete) << reread.error;
    EXPECT_EQ (reread.values["DEVICESETUP"], values["DEVICESETUP"]);
    EXPECT_EQ (reread.values["address"], values["address"]);
    EXPECT_EQ (reread.values["lines"], values["lines"]);
    // A character XML cannot carry is replaced, so the file stays readable.
    EXPECT_EQ (reread.values["control"], juce::String ("a") + juce::String::charToString (0xfffd) + "b");
}

TEST_F (SettingsFileTest, CutFileKeepsEveryValueBeforeTheCut)
{
    juce::StringPairArray values;
    for (int i = 0; i < 12; ++i)
        values.set ("key" + juce::String (i), "value " + juce::String (i));

    values.set ("DEVICESETUP", "<DEVICESETUP deviceType=\"ALSA\"/>");
    juce::String error;
    ASSERT_TRUE (SettingsFile::write (file, values, error));

    juce::MemoryBlock whole;
    ASSERT_TRUE (file.loadFileAsData (whole));
    const juce::String text (static_cast<const char*> (whole.getData()), whole.getSize());
    const auto cutAt = text.indexOf ("value 7") + 3;   // inside the eighth value

    for (const auto cut : { cutAt, text.indexOf ("</PROPERTIES") + 4, text.indexOf ("<VALUE") + 2 })
    {
        const auto expectedKept = cut == cutAt ? 7 : (cut > cutAt ? 13 : 0);
        file.replaceWithData (whole.getData(), (size_t) cut);
        const juce::MemoryBlock cutBytes (whole.getData(), (size_t) cut);

        {
            auto settings = openAt (file);
            EXPECT_EQ (settings->getAllProperties().size(), expectedKept) << cut;

            for (int i = 0; i < juce::jmin (expectedKept, 12); ++i)
                EXPECT_EQ (settings->getValue ("key" + juce::String (i)), "value " + juce::String (i)) << cut;

            EXPECT_TRUE (settings->saveChanges());
        }

        // The damaged file is kept beside the new one, which holds what was read.
        const auto aside = scratchFolder().findChildFiles (juce::File::findFiles, false, "*.corrupt");
        ASSERT_EQ (aside.size(), 1) << cut;
        juce::MemoryBlock asideBytes;
        aside[0].loadFileAsData (asideBytes);
        EXPECT_TRUE (asideBytes == cutBytes) << cut;
        aside[0].deleteFile();

        const auto reread = SettingsFile::read (file);
        EXPECT_TRUE (reread.complete);
        EXPECT_EQ (reread.values.size(), expectedKept) << cut;
    }
}

TEST_F (SettingsFileTest, FailedSaveTellsTheUserOnceAndIsRetried)
{
    // A file where the settings folder should be: the folder cannot be made, so nothing can be
    // written (as with a full disk or a read-only folder).
    const auto folder = scratchFolder().getChildFile ("Settings");
    const auto target = folder.getChildFile ("Fervor Synth.settings");
    ASSERT_TRUE (folder.replaceWithText ("in the way"));

    auto settings = openAt (target);
    settings->setValue ("kept", "yes");
    EXPECT_FALSE (settings->saveChanges());
    EXPECT_TRUE (settings->hasUnsavedChanges());
    EXPECT_FALSE (settings->saveChanges());

    // The retries go on without telling the user again.
    ASSERT_TRUE (fervor::test::pumpUntil ([&] { return settings->getLastSaveError().isNotEmpty(); }));
    fervor::test::drainMessageQueue (3);
    EXPECT_EQ (reports().size(), 1);
    EXPECT_TRUE (reports()[0].contains ("settings could not be saved")) << reports()[0];

    ASSERT_TRUE (folder.deleteFile());
    ASSERT_TRUE (fervor::test::pumpUntil ([&] { return ! settings->hasUnsavedChanges(); }));
    EXPECT_EQ (SettingsFile::read (target).values["kept"], "yes");
    EXPECT_TRUE (settings->getLastSaveError().isEmpty());
    EXPECT_EQ (reports().size(), 1);
}

TEST_F (SettingsFileTest, ChangesArePersistedAfterTheSaveDelay)
{
    auto settings = openAt (file);
    settings->setValue ("apiBaseAddress", "http://127.0.0.1:1/");
    ASSERT_TRUE (fervor::test::pumpUntil ([&] { return ! settings->hasUnsavedChanges(); }));
    EXPECT_EQ (SettingsFile::read (file).values["apiBaseAddress"], "http://127.0.0.1:1/");
}

//==============================================================================
// Two processes: this test program runs itself as the second one.

namespace
{
const char* const childRoleVariable = "FERVOR_SETTINGS_CHILD_FILE";
}

TEST (SettingsFileSecondProcess, ChangesOneValueAndRemovesAnother)
{
    const auto* path = std::getenv (childRoleVariable);

    if (path == nullptr)
        GTEST_SKIP() << "runs only as the second process of SettingsFileTest.TwoProcessesKeepEachOthersChanges";

    auto settings = openAt (juce::File (juce::String (path)));
    settings->setValue ("fromChild", "2");
    settings->setValue ("both", "child");
    settings->removeValue ("removedByChild");
    ASSERT_TRUE (settings->saveChanges());
}

TEST_F (SettingsFileTest, TwoProcessesKeepEachOthersChanges)
{
    juce::StringPairArray initial;
    initial.set ("shared", "0");
    initial.set ("removedByChild", "x");
    juce::String error;
    ASSERT_TRUE (SettingsFile::write (file, initial, error));

    // Both processes have the file open; each changes its own values, then both save.
    auto settings = openAt (file);
    settings->setValue ("fromParent", "1");
    settings->setValue ("both", "parent");

    setenv (childRoleVariable, file.getFullPathName().toRawUTF8(), 1);
    juce::ChildProcess child;
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    ASSERT_TRUE (child.start (juce::StringArray { self, "--gtest_filter=SettingsFileSecondProcess.*" }));
    const auto output = child.readAllProcessOutput();
    unsetenv (childRoleVariable);
    ASSERT_EQ (child.getExitCode(), 0u) << output;
    ASSERT_TRUE (output.contains ("[       OK ]")) << output;

    ASSERT_TRUE (settings->saveChanges());

    const auto saved = SettingsFile::read (file).values;
    EXPECT_EQ (saved["shared"], "0");
    EXPECT_EQ (saved["fromParent"], "1");
    EXPECT_EQ (saved["fromChild"], "2");
    EXPECT_FALSE (saved.containsKey ("removedByChild"));
    EXPECT_EQ (saved["both"], "parent");   // the last writer wins where both changed one value

    // This process now sees the other's changes too.
    EXPECT_EQ (settings->getValue ("fromChild"), "2");
    EXPECT_FALSE (settings->containsKey ("removedByChild"));
}
