#include "synth/SynthParameterTable.h"

#include <cmath>

namespace SynthParameterTable
{
namespace
{
constexpr float unset = std::numeric_limits<float>::quiet_NaN();
constexpr auto none = Skew::none;
constexpr auto factor = Skew::factor;
constexpr auto centre = Skew::centre;
constexpr auto P = Kind::plain;

// Envelope times share one definition; the release's shortest time is 5 ms.
#define FERVOR_TIME(name, shown, minimum, initial, def, voice, flags) \
    { P, name, shown, minimum, 6000.0f, "ms", factor, 0.3f, initial, def, flags, -1, voice }

#define FERVOR_SLOPE(name, voice) \
    { P, name, nullptr, -100.0f, 100.0f, "%", none, 0.0f, 0.0f, unset, noFlags, -1, voice }

const Row rows[numRows] =
{
    // 0..2
    { P, "Volume", nullptr, -100.0f, 6.0f, "dB", factor, 5.0f, 0.0f, 100.0f / 103.0f, setsValueRange | rangeOnLoad | unitsOnLoad, -1, -1 },
    { P, "Voice Gain", nullptr, -80.0f, 6.0f, "dB", factor, 3.0f, 0.0f, 80.0f / 86.0f, noFlags, -1, 0 },
    { P, "Pan", nullptr, -100.0f, 100.0f, "%", none, 0.0f, 0.0f, 0.5f, setsValueRange | clearsExtraText | rangeOnLoad | unitsOnLoad, -1, 1 },

    // 3..9: the volume envelope
    FERVOR_TIME ("Attack", nullptr, 1.0f, 50.0f, 0.05f, 2, rangeOnLoad),
    FERVOR_TIME ("Decay", nullptr, 1.0f, 50.0f, 0.05f, 3, rangeOnLoad),
    { P, "Sustain", nullptr, -120.0f, 0.0f, "dB", centre, -36.0f, -6.0f, 0.95f, rangeOnLoad | unitsOnLoad, -1, 4 },
    FERVOR_TIME ("Release", nullptr, 5.0f, 300.0f, 0.05f, 5, rangeOnLoad),
    FERVOR_SLOPE ("Attack Slope", 6),
    FERVOR_SLOPE ("Decay Slope", 7),
    FERVOR_SLOPE ("Release Slope", 8),

    // 10..15: the filter
    { P, "Filter Freq", nullptr, 20.0f, 20000.0f, "Hz", factor, 0.2f, 8000.1f, 0.5f, melRange, -1, 9 },
    { P, "Filter Res", nullptr, 0.1f, 2.0f, nullptr, none, 0.0f, 1.0f, 0.5f, noFlags, -1, 10 },
    { Kind::lfoAlias, "Filter LFO Freq", "LFO Freq", 0.0f, 0.0f, nullptr, none, 0.0f, unset, unset, noFlags, 0, 11 },
    { Kind::lfoAlias, "Filter LFO Amp", "LFO %", 0.0f, 100.0f, "%", none, 0.0f, unset, unset, setsValueRange | rangeOnLoad, 1, 12 },
    { Kind::lfoAlias, "Filter LFO Warp", "LFO Warp", 0.0f, 0.0f, nullptr, none, 0.0f, unset, 0.5f, noFlags, 2, 13 },
    { Kind::lfoAlias, "Filter LFO Phase", "LFO Phase", 0.0f, 0.0f, nullptr, none, 0.0f, unset, 0.05f, noFlags, 3, 14 },

    // 16..23: the filter envelope
    FERVOR_TIME ("Filter Env Attack", "Filter Attack", 1.0f, 50.0f, 0.2f, 15, noFlags),
    FERVOR_TIME ("Filter Env Decay", "Filter Decay", 1.0f, 50.0f, 0.0f, 16, noFlags),
    { P, "Filter Env Sustain", "Filter Sustain", 0.0f, 100.0f, "%", none, 0.0f, 0.0f, 1.0f, noFlags, -1, 17 },
    FERVOR_TIME ("Filter Env Release", "Filter Release", 1.0f, 300.0f, 0.05f, 18, noFlags),
    { P, "Filter Env Str", "Filter Amount", 0.0f, 1.0f, nullptr, none, 0.0f, 0.5f, 0.5f, noFlags, -1, -1 },
    FERVOR_SLOPE ("Filter Attack Slope", 20),
    FERVOR_SLOPE ("Filter Decay Slope", 21),
    FERVOR_SLOPE ("Filter Release Slope", 22),

    // 24..39: macros 0..3 of effect slots 0..3
#define FERVOR_MACRO { Kind::effectMacro, "", nullptr, 0.0f, 0.0f, nullptr, none, 0.0f, unset, unset, noFlags, -1, -1 }
    FERVOR_MACRO, FERVOR_MACRO, FERVOR_MACRO, FERVOR_MACRO, FERVOR_MACRO, FERVOR_MACRO, FERVOR_MACRO, FERVOR_MACRO,
    FERVOR_MACRO, FERVOR_MACRO, FERVOR_MACRO, FERVOR_MACRO, FERVOR_MACRO, FERVOR_MACRO, FERVOR_MACRO, FERVOR_MACRO,
#undef FERVOR_MACRO

    // 40, 41: detune
    { P, "Detune Env", "Detune Amount", -100.0f, 100.0f, "cents", none, 0.0f, 0.0f, 0.5f, noFlags, -1, 23 },
    { P, "Detune Decay", nullptr, 5.0f, 500.0f, "ms", none, 0.0f, unset, unset, noFlags, -1, 24 },

    // 42..62: the oscillators
    { P, "V1 Volume", "OSC1 Volume", -100.0f, 0.0f, "dB", factor, 5.0f, 0.0f, 1.0f, rangeOnLoad | unitsOnLoad, -1, 25 },
    { P, "V2 Volume", "OSC2 Volume", -100.0f, 0.0f, "dB", factor, 5.0f, 0.0f, 1.0f, rangeOnLoad | unitsOnLoad, -1, 26 },
    { P, "V3 Volume", "OSC3 Volume", -100.0f, 0.0f, "dB", factor, 5.0f, 0.0f, 1.0f, rangeOnLoad | unitsOnLoad, -1, 27 },
    { P, "V1 Pan", "OSC1 Pan", -100.0f, 100.0f, "%", none, 0.0f, 0.0f, 0.5f, noFlags, -1, 28 },
    { P, "V2 Pan", "OSC2 Pan", -100.0f, 100.0f, "%", none, 0.0f, 0.0f, 0.5f, noFlags, -1, 29 },
    { P, "V3 Pan", "OSC3 Pan", -100.0f, 100.0f, "%", none, 0.0f, 0.0f, 0.5f, noFlags, -1, 30 },
    { P, "V1 Pitch", "OSC1 Pitch", -36.0f, 36.0f, nullptr, none, 0.0f, 0.0f, 0.5f, clearsQuantising | rangeOnLoad, -1, 31 },
    { P, "V2 Pitch", "OSC2 Pitch", -36.0f, 36.0f, nullptr, none, 0.0f, 0.0f, 0.5f, clearsQuantising | rangeOnLoad, -1, 32 },
    { P, "V3 Pitch", "OSC3 Pitch", -36.0f, 36.0f, nullptr, none, 0.0f, 0.0f, 0.5f, clearsQuantising | rangeOnLoad, -1, 33 },
    { P, "V1 Tone", "OSC1 Tone", 0.0f, 24.0f, nullptr, none, 0.0f, 0.0f, 0.0f, pitchTone, -1, 34 },
    { P, "V2 Tone", "OSC2 Tone", 0.0f, 24.0f, nullptr, none, 0.0f, 0.0f, 0.0f, pitchTone, -1, 35 },
    { P, "V3 Tone", "OSC3 Tone", 0.0f, 24.0f, nullptr, none, 0.0f, 0.0f, 0.0f, pitchTone, -1, 36 },
    { P, "V1 Skew", "OSC1 Skew", -100.0f, 100.0f, "%", none, 0.0f, 0.0f, 0.5f, noFlags, -1, 37 },
    { P, "V2 Skew", "OSC2 Skew", -100.0f, 100.0f, "%", none, 0.0f, 0.0f, 0.5f, noFlags, -1, 38 },
    { P, "V3 Skew", "OSC3 Skew", -100.0f, 100.0f, "%", none, 0.0f, 0.0f, 0.5f, noFlags, -1, 39 },
    { P, "V1 Phase", "OSC1 Phase", -180.0f, 180.0f, "\xc2\xb0", none, 0.0f, 0.0f, 0.5f, unitsOnLoad, -1, 40 },
    { P, "V2 Phase", "OSC2 Phase", -180.0f, 180.0f, "\xc2\xb0", none, 0.0f, 0.0f, 0.5f, unitsOnLoad, -1, 41 },
    { P, "V3 Phase", "OSC3 Phase", -180.0f, 180.0f, "\xc2\xb0", none, 0.0f, 0.0f, 0.5f, unitsOnLoad, -1, 42 },
    { P, "V1 Overtones", "OSC1 Overtones", 4.0f, 128.0f, nullptr, centre, 32.0f, unset, 0.5f, noFlags, -1, 43 },
    { P, "V2 Overtones", "OSC2 Overtones", 4.0f, 128.0f, nullptr, factor, 0.5f, unset, 0.5f, noFlags, -1, 44 },
    { P, "V3 Overtones", "OSC3 Overtones", 4.0f, 128.0f, nullptr, factor, 0.5f, unset, 0.5f, noFlags, -1, 45 },

    // 63..66
    { P, "Pitch Bend", nullptr, -1.0f, 1.0f, nullptr, none, 0.0f, 0.0f, 0.5f, noFlags, -1, -1 },
    { Kind::modWheel, "Mod Wheel", "Mod Wheel", 0.0f, 0.0f, nullptr, none, 0.0f, unset, 0.5f, isMeta, -1, -1 },
    { P, "Pitch Bend Amount", "Bend Amount", 0.0f, 24.0f, nullptr, centre, 5.0f, 2.0f, 1.0f / 12.0f, setsValueRange | wholeNumbers | rangeOnLoad, -1, -1 },
    { P, "Portamento Speed", "Slide", 1.0f, 500.0f, nullptr, factor, 0.3f, 500.0f, 0.5f, noFlags, -1, -1 },
};

#undef FERVOR_TIME
#undef FERVOR_SLOPE
} // namespace

const Row& row (int index) noexcept
{
    return rows[juce::jlimit (0, numRows - 1, index)];
}

int voiceTarget (int index) noexcept
{
    return juce::isPositiveAndBelow (index, numRows) ? rows[index].voiceTarget : -1;
}
} // namespace SynthParameterTable
