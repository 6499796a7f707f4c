/*
 * Pins down the shared helpers with fixed numbers: the mel and snapping ranges, the text clean-up,
 * the soft clipper, the data folders and the launching of outside programs. Most tests walk a
 * table of inputs and expected results and name the failing row in the message. They work on
 * globals and plain functions, so they need no fixture and no order among themselves. The last one
 * looks at the whole process and expects that no child process is left from elsewhere.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <sys/wait.h>
#include "core/SharedConstants.h"

TEST (MelRange, KnownPositionsAndFrequencies)
{
    // Positions are even steps on the mel scale between 20 Hz and 20 kHz. Halfway lies (31.75 +
    // 3816.91) / 2 = 1924.3 mel, about 3161 Hz, where a linear range would give 10010 Hz.
    struct Case { float position; float hz; float tolerance; };
    const Case cases[] = {
        { 0.0f,    20.0f,    0.01f },
        { 0.25f,   967.0f,   1.0f },
        { 0.5f,    3161.0f,  1.0f },
        { 0.75f,   8239.0f,  1.0f },
        { 1.0f,    20000.0f, 0.5f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (melSpectrumRange.convertFrom0to1 (c.position), c.hz, c.tolerance) << "position " << c.position;

    EXPECT_NEAR (melSpectrumRange.convertTo0to1 (20.0f), 0.0f, 1.0e-5f);
    EXPECT_NEAR (melSpectrumRange.convertTo0to1 (20000.0f), 1.0f, 1.0e-5f);
    EXPECT_NEAR (melSpectrumRange.convertTo0to1 (1000.0f), 0.2558f, 1.0e-4f);
    // The top of the range in mel, equal to 2595 * log10 (1 + 20000 / 700).
    EXPECT_NEAR (hzToMel (20000.0f), 3816.9136f, 0.01f);
}

TEST (MelRange, PositionRoundTripIsExact)
{
    for (int i = 0; i <= 1000; ++i)
    {
        // Divided afresh at each step instead of adding 0.001, so no rounding error builds up and
        // the last position is exactly 1.
        const float p = (float) i / 1000.0f;
        const float hz = melSpectrumRange.convertFrom0to1 (p);
        EXPECT_NEAR (melSpectrumRange.convertTo0to1 (hz), p, 2.0e-6f) << "position " << p;
    }
}

TEST (UnitSnapRange, SnapsAtOneHalf)
{
    // The threshold itself belongs to the upper side: 0.49 goes down, 0.5 goes up.
    EXPECT_EQ (unitSnapRange.snapToLegalValue (0.49f), 0.0f);
    EXPECT_EQ (unitSnapRange.snapToLegalValue (0.5f), 1.0f);
    EXPECT_EQ (unitSnapRange.snapToLegalValue (1.0f), 1.0f);
    EXPECT_EQ (unitSnapRange.snapToLegalValue (0.0f), 0.0f);
    // Snapping is separate from conversion, so 0.3 passes through unchanged.
    EXPECT_FLOAT_EQ (unitSnapRange.convertFrom0to1 (0.3f), 0.3f);
}

TEST (SanitiseIdentifier, KeepsOnlyIdentifierCharacters)
{
    // Letters outside ASCII are dropped, not replaced by a plain relative: the last row keeps just
    // n, c, d and 9. The underscore counts as an identifier character.
    const std::pair<const char*, const char*> cases[] = {
        { "Multi Band EQ-2", "MultiBandEQ2" },
        { "Fervor Synth",    "FervorSynth" },
        { "a_b.c/d\\e",      "a_bcde" },
        { "",                "" },
        { " -+*/().",        "" },
        { "Ünïcødé 9",       "ncd9" },
    };

    // The input is marked as UTF-8 because a juce::String made from a bare char pointer expects
    // ASCII.
    for (const auto& [input, expected] : cases)
        EXPECT_EQ (sanitiseIdentifier (juce::CharPointer_UTF8 (input)), juce::String (expected)) << input;
}

TEST (ToPortablePath, CollapsesDoubledBackslashesAndKeepsLinuxPaths)
{
    // Backslashes are doubled once more by the C++ literals. Pairs are replaced in a single pass:
    // of three in a row the first two become one and the third stays, which leaves two. Forward
    // slashes are untouched.
    const std::pair<const char*, const char*> cases[] = {
        { "/Music/a.wav",                  "/Music/a.wav" },     // absolute paths stay on Linux
        { "Music\\\\Pack\\\\a.wav",        "Music\\Pack\\a.wav" },
        { "a\\\\\\b",                      "a\\\\b" },          // three in a row become two
        { "Music/Pack\\a.wav",             "Music/Pack\\a.wav" },
        { "",                              "" },
    };

    for (const auto& [input, expected] : cases)
        EXPECT_EQ (toPortablePath (input), juce::String (expected)) << input;
}

TEST (SoftClip, CurveValues)
{
    // The curve is symmetric about zero and reaches full scale beyond the threshold, so 0.7 and 5
    // both give 1.
    struct Case { float in; float out; };
    const Case cases[] = {
        { 0.0f,    0.0f },
        { 0.5f,    0.6882f },
        { -0.5f,  -0.6882f },
        { 0.666f,  0.8522f },   // the curve jumps at the threshold
        { 0.7f,    1.0f },
        { 5.0f,    1.0f },
        { -2.0f,  -1.0f },
    };

    // The clipper overwrites its buffer, so the inputs are copied and the table stays intact for
    // the comparison by index.
    std::vector<float> samples;
    for (const auto& c : cases)
        samples.push_back (c.in);

    softClip (samples.data(), (int) samples.size());

    for (size_t i = 0; i < samples.size(); ++i)
        EXPECT_NEAR (samples[i], cases[i].out, 1.0e-4f) << "input " << cases[i].in;
}

TEST (SharedConstants, FoldersExtensionsAndIdentity)
{
    const auto appData = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    EXPECT_EQ (userDataFolder, appData.getChildFile ("Application Support/Quillmoor Software"));

    const std::pair<const juce::File*, const char*> children[] = {
        { &downloadsFolder, "Downloads" },   { &settingsFolder, "Settings" },
        { &midiMapsFolder, "Midi Maps" },    { &updatesFolder, "Updates" },
        { &libraryFolder, "Library" },       { &presetsFolder, "Presets" },
        { &sampleBanksFolder, "SampleBanks" },
    };

    for (const auto& [folder, name] : children)
        EXPECT_EQ (*folder, userDataFolder.getChildFile (name));

    EXPECT_EQ (downloadsMediaFolder, userDataFolder.getChildFile ("Downloads/API/Media"));
    // StringArray equality also compares order and case, so a reordered list fails.
    EXPECT_EQ (audioFileExtensions, juce::StringArray ({ ".wav", ".aif", ".aiff", ".flac", ".mp3" }));
    EXPECT_EQ (imageFileExtensions, juce::StringArray ({ ".jpg", ".jpeg", ".png" }));
    // This is 8.27 stored as a float and widened to double. A constant of type double would hold a
    // different value and fail the exact comparison.
    EXPECT_EQ ((double) productVersion, 8.270000457763672);
}

TEST (OpenInWebBrowser, RefusesAnythingButWebAddresses)
{
    // False is expected for an empty address, for a valid address with a scheme that is not a web
    // one, and for shell text.
    EXPECT_FALSE (openInWebBrowser (""));
    EXPECT_FALSE (openInWebBrowser ("file:///etc/passwd"));
    EXPECT_FALSE (openInWebBrowser ("; rm -rf ~"));
}

TEST (OpenInWebBrowser, LaunchesLeaveNoZombie)
{
    // The program "true" ignores its argument and exits at once, so it would soon turn into a
    // zombie if nobody waited for it.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (launchDetached ("true", "ignored"));

    EXPECT_TRUE (launchDetached ("no-such-program-here", "x"));   // its failure is the grandchild's

    // Every child was reaped: none is left to wait for.
    errno = 0;
    // With WNOHANG, waitpid gives 0 for a child still running and a process id for one that has
    // ended. Just -1 with ECHILD means that there are no children.
    EXPECT_EQ (waitpid (-1, nullptr, WNOHANG), -1);
    EXPECT_EQ (errno, ECHILD);
}
