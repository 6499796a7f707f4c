/*
 * Checks the text that makeValueText builds from a value, its units, beat index, extra text and
 * range, with one table row per case, and the note names of midiNoteNameFlat. Each row is copied
 * into a ValueTextInput and the result is compared as a whole string, so trailing spaces count.
 * Separate tests cover input that has no text: values that aren't finite and notes outside 0..127.
 */
#include "gui_kit/controls/ValueText.h"

#include <gtest/gtest.h>

namespace
{
struct ValueTextCase
{
    float value;
    const char* units;
    int beatIndex;
    const char* extraText;
    float rangeStart, rangeEnd;
    const char* expected;
};

// The test framework uses this to describe a row when it fails. Range and expected text are left
// out.
std::ostream& operator<< (std::ostream& os, const ValueTextCase& c)
{
    return os << c.value << " " << c.units << " q=" << c.beatIndex << " '" << c.extraText << "'";
}

class ControlsValueTextTable : public ::testing::TestWithParam<ValueTextCase> {};

TEST_P (ControlsValueTextTable, FormatsValueWithUnits)
{
    const auto& c = GetParam();
    ValueTextInput in;
    in.value = c.value;
    in.units = c.units;
    in.beatIndex = c.beatIndex;
    // Decoded explicitly as UTF-8, like the expected text below, because the infinity sign in the
    // table is written as raw bytes.
    in.extraText = juce::String (juce::CharPointer_UTF8 (c.extraText));
    in.rangeStart = c.rangeStart;
    in.rangeEnd = c.rangeEnd;
    EXPECT_EQ (makeValueText (in), juce::String (juce::CharPointer_UTF8 (c.expected)));
}

// Decimals are cut, not rounded: 12.7 gives 12 and 999.9 gives 999. From 1000 on, Hz and ms change
// unit, so 1500 Hz is 1.5 kHz. A triplet is 2/3 of its note (1/4 x 2/3 = 1/6) and a dotted one 3/2
// (1/4 x 3/2 = 0.375). A ratio is 1 / (1 - value): 0.75 gives 4, and 1 gives infinity.
INSTANTIATE_TEST_SUITE_P (
    Controls, ControlsValueTextTable,
    ::testing::Values (
        ValueTextCase { 0.5f, "%", 0, "", 0, 1, "0.50 %" },
        ValueTextCase { 2.5f, "ms", 0, "", 0, 1, "2.5 ms" },
        ValueTextCase { 440.0f, "Hz", 0, "", 0, 1, "440 Hz" },
        ValueTextCase { 1500.0f, "Hz", 0, "", 0, 1, "1.5 kHz" },
        ValueTextCase { 2500.0f, "ms", 0, "", 0, 1, "2.5 s" },
        ValueTextCase { 12.7f, "dB", 0, "", 0, 1, "12 dB" },
        ValueTextCase { -6.5f, "dB", 0, "", 0, 1, "-6.5 dB" },
        ValueTextCase { 0.25f, "meas", 3, "", 0, 1, "1/4 " },
        ValueTextCase { 1.0f / 6.0f, "meas", 4, "", 0, 1, "1/4 trip" },
        ValueTextCase { 0.375f, "meas", 2, "", 0, 1, "1/4 dot" },
        ValueTextCase { 0.75f, "", 0, ":1", 0, 1, "4.0:1 " },
        // numbers without units
        ValueTextCase { 0.123f, "", 0, "", 0, 1, "0.12 " },
        ValueTextCase { 10.0f, "", 0, "", 0, 100, "10 " },
        ValueTextCase { 10.5f, "", 0, "", 0, 100, "10 " },
        ValueTextCase { 2.34f, "", 0, "", 0, 100, "2.3 " },
        // beat values
        ValueTextCase { 0.125f, "meas", 3, "", 0, 4, "1/8 " },
        ValueTextCase { 1.0f / 12.0f, "meas", 4, "", 0, 4, "1/8 trip" },
        ValueTextCase { 3.0f / 16.0f, "meas", 2, "", 0, 4, "1/8 dot" },
        ValueTextCase { 3.0f / 32.0f, "meas", 2, "", 0, 4, "1/16 dot" },
        ValueTextCase { 1.0f / 3.0f, "meas", 5, "", 0, 4, "1/3 " },
        ValueTextCase { 2.0f, "meas", 3, "", 0, 4, "2 meas" },
        ValueTextCase { -0.25f, "meas", 3, "", -1, 1, "-1/4 " },
        ValueTextCase { -2.0f, "meas", 3, "", -4, 4, "-2 meas" },
        ValueTextCase { 0.25f, "meas", 0, "", 0, 4, "0.25 meas" },
        // tempo-synced rate shown as a note fraction through its extra text
        ValueTextCase { 0.25f, "Hz", 0, "1/", 0, 4, "1/4 " },
        // ratios
        ValueTextCase { 1.0f, "", 0, ":1", 0, 1, "\xe2\x88\x9e:1 " },
        ValueTextCase { 1.0f, "x", 0, ":1", 0, 1, "\xe2\x88\x9e:1 x" },
        // note names and semitones
        ValueTextCase { 61.0f, "semis", 0, "", 0, 127, "Db4" },
        ValueTextCase { 60.0f, "semis", 0, "", 0, 127, "C4" },
        ValueTextCase { -12.0f, "semis", 0, "", -24, 24, "-12 semis" },
        // thousands
        ValueTextCase { 1000.0f, "ms", 0, "", 0, 5000, "1 s" },
        ValueTextCase { 999.9f, "ms", 0, "", 0, 5000, "999 ms" },
        // all-integers beat index rounds halves away from zero
        ValueTextCase { 2.5f, "", 6, "", 0, 10, "3 " }));

TEST (ControlsValueText, NotANumberGivesNoText)
{
    // The other fields keep their defaults, so the value alone decides the result.
    ValueTextInput in;
    in.value = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE (makeValueText (in).isEmpty());
    in.value = std::numeric_limits<float>::infinity();
    EXPECT_TRUE (makeValueText (in).isEmpty());
}

TEST (ControlsValueText, NoteNamesOutsideMidiRangeAreEmpty)
{
    EXPECT_EQ (midiNoteNameFlat (0), "C-1");
    // 127 is 10 x 12 + 7: the seventh semitone above C is G, and counting octaves from -1 makes
    // the tenth one 9.
    EXPECT_EQ (midiNoteNameFlat (127), "G9");
    EXPECT_TRUE (midiNoteNameFlat (128).isEmpty());
    EXPECT_TRUE (midiNoteNameFlat (-1).isEmpty());
}
} // namespace
