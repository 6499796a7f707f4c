#include "gui_kit/controls/ValueText.h"

#include <cmath>

namespace
{
/** True when x is (very nearly) a power of two greater than 1. The inputs come from float
    divisions of exact dotted, triplet or straight fractions, so a small tolerance is needed. */
bool isPowerOfTwoAboveOne (double x)
{
    if (! (x > 1.5))
        return false;
    const auto exponent = std::log2 (x);
    return std::abs (exponent - std::round (exponent)) < 1.0e-3;
}

double roundHalfAwayFromZero (double x)
{
    return std::round (x); // std::round already rounds halves away from zero
}

juce::String formatNumber (double v)
{
    if (std::abs (v) >= 1.0e15)
        return juce::String (v, 0);
    if (v == std::trunc (v))
        return juce::String ((juce::int64) v);
    if (v > 10.0 || v < -10.0)
        return juce::String ((juce::int64) std::trunc (v));
    if (v > 1.0 || v < -1.0)
        return juce::String (v, 1);
    return juce::String (v, 2);
}
} // namespace

juce::String midiNoteNameFlat (int note)
{
    if (note < 0 || note > 127)
        return {};
    static const char* const names[] = { "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B" };
    return juce::String (names[note % 12]) + juce::String (note / 12 - 1);
}

juce::String makeValueText (const ValueTextInput& input)
{
    double v = input.value;
    if (! std::isfinite (v))
        return {};

    auto prefix = input.extraText;
    auto units = input.units;
    const auto q = input.beatIndex;

    if (q == 6)
        v = roundHalfAwayFromZero (v);

    if (units == "meas")
        prefix = q != 0 ? "1/" : "";

    if (prefix == "1/" || prefix == "1:")
    {
        bool negative = false;
        if (v < 0.0)
        {
            negative = true;
            v = -v;
        }

        if (v < 0.0001 || v + 0.0001 > 1.0)
        {
            // Whole measures (or nothing) are shown as a plain number with units; the sign stays.
            prefix = negative ? "-" : "";
        }
        else
        {
            prefix = (negative ? "-" : "") + prefix;
            // The division runs in single precision, like the stored value, so 1/3 gives exactly 3.
            const auto d = (double) (1.0f / (float) v);
            units = {};
            if (isPowerOfTwoAboveOne (d / 3.0))
            {
                v = std::round (2.0 * d / 3.0);
                units = "trip";
            }
            else if (isPowerOfTwoAboveOne (3.0 * d))
            {
                v = std::round (3.0 * d / 2.0);
                units = "dot";
            }
            else
            {
                v = d;
            }
        }
    }

    if (prefix == ":1")
    {
        const auto r = 1.0 / (1.0 - v);
        prefix = (std::isinf (r) && r > 0.0) ? juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x9e:"))
                                             : juce::String (r, 1) + ":";
        v = 1.0;
    }
    else if (v >= 1000.0)
    {
        units = units == "ms" ? juce::String ("s") : "k" + units;
        v /= 1000.0;
    }

    if (units == "semis" && input.rangeStart >= 0.0f && input.rangeEnd > 24.0f)
        return midiNoteNameFlat ((int) std::trunc (juce::jlimit (-1.0, 128.0, v)));

    return prefix + formatNumber (v) + " " + units;
}
