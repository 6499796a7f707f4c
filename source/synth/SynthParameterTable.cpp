/*
 * Keeps the synth's parameter definitions in a compile-time array whose positions are the
 * parameter indices, and answers two lookups from it: a parameter's row and the voice parameter it
 * drives. Small constexpr builders fill the rows that repeat, so the three oscillators and the two
 * envelopes share ranges and units. The static_asserts behind the table tie chosen rows to the
 * index names of the processor and the voice, so moving one of those rows stops the build. The
 * table never changes at run time, so the lookups need no lock.
 */
#include "synth/SynthParameterTable.h"

#include "synth/FervorSynthAP.h"

#include <cmath>
#include <iterator>

namespace SynthParameterTable
{
namespace
{
constexpr auto factor = Skew::factor;
constexpr auto centre = Skew::centre;

// Envelope times share one definition; the release's shortest time is 5 ms.
constexpr Row time (const char* name, const char* shown, float minimum, float initial, float def, Voice voice, int flags)
{
    // minimum and initial are plain milliseconds, while def is a normalised 0..1 position stored
    // separately: Attack starts at 50 ms and has 0.05 as its stored default. The 6000 ms limit
    // applies to both envelopes.
    return { .name = name, .shown = shown, .min = minimum, .max = 6000.0f, .units = "ms", .skewKind = factor, .skew = 0.3f,
             .initial = initial, .defaultValue = def, .flags = flags, .voiceTarget = voice };
}

constexpr Row slope (const char* name, Voice voice)
{
    // defaultValue is left out and stays NaN, so no default is set; the initial 0 % is the middle
    // of the range.
    return { .name = name, .min = -100.0f, .max = 100.0f, .units = "%", .initial = 0.0f, .voiceTarget = voice };
}

constexpr Row oscVolume (const char* name, const char* shown, Voice voice)
{
    // 0 dB is the top of the range, hence the normalised default of 1. As a NormalisableRange
    // skew, 5 spreads out the loud end: -20 dB is 0.8 of the way up the plain range but sits at
    // 0.8^5, about 0.33, of the travel.
    return { .name = name, .shown = shown, .min = -100.0f, .max = 0.0f, .units = "dB", .skewKind = factor, .skew = 5.0f,
             .initial = 0.0f, .defaultValue = 1.0f, .flags = rangeOnLoad | unitsOnLoad, .voiceTarget = voice };
}

constexpr Row oscPan (const char* name, const char* shown, Voice voice)
{
    return { .name = name, .shown = shown, .min = -100.0f, .max = 100.0f, .units = "%", .initial = 0.0f, .defaultValue = 0.5f, .voiceTarget = voice };
}

constexpr Row oscPitch (const char* name, const char* shown, Voice voice)
{
    // The default is where 0 lies in the range, (0 + 36) / 72 = 0.5; work it out again if the
    // limits change.
    return { .name = name, .shown = shown, .min = -36.0f, .max = 36.0f, .initial = 0.0f, .defaultValue = 0.5f,
             .flags = clearsQuantising | rangeOnLoad, .voiceTarget = voice };
}

constexpr Row oscTone (const char* name, const char* shown, Voice voice)
{
    // The range has to agree with pitchTone, whose pitch mode also spans 0..24.
    return { .name = name, .shown = shown, .min = 0.0f, .max = 24.0f, .initial = 0.0f, .defaultValue = 0.0f, .flags = pitchTone, .voiceTarget = voice };
}

constexpr Row oscSkew (const char* name, const char* shown, Voice voice)
{
    return { .name = name, .shown = shown, .min = -100.0f, .max = 100.0f, .units = "%", .initial = 0.0f, .defaultValue = 0.5f, .voiceTarget = voice };
}

constexpr Row oscPhase (const char* name, const char* shown, Voice voice)
{
    // The units are the two UTF-8 bytes of the degree sign, so code that makes a juce::String of
    // them has to decode UTF-8, not ASCII.
    return { .name = name, .shown = shown, .min = -180.0f, .max = 180.0f, .units = "\xc2\xb0", .initial = 0.0f, .defaultValue = 0.5f,
             .flags = unitsOnLoad, .voiceTarget = voice };
}

// A macro row carries only its kind; slot and macro follow from its index. Row 30 is 30 - 24 = 6,
// so slot 1, macro 2.
constexpr Row macro() { return { .kind = Kind::effectMacro }; }

// The size is left open so that a forgotten row makes the array shorter and fails the size check
// below; with [numRows] the gap would be filled by default rows. Inserting a row shifts the index
// of every later one. C++ requires the fields in the order Row declares them.
constexpr Row rows[] =
{
    // 0..2
    { .name = "Volume", .min = -100.0f, .max = 6.0f, .units = "dB", .skewKind = factor, .skew = 5.0f, .initial = 0.0f,
      .defaultValue = 100.0f / 103.0f, .flags = setsValueRange | rangeOnLoad | unitsOnLoad },
    { .name = "Voice Gain", .min = -80.0f, .max = 6.0f, .units = "dB", .skewKind = factor, .skew = 3.0f, .initial = 0.0f,
      .defaultValue = 80.0f / 86.0f, .voiceTarget = Voice::volumeParam },
    { .name = "Pan", .min = -100.0f, .max = 100.0f, .units = "%", .initial = 0.0f, .defaultValue = 0.5f,
      .flags = setsValueRange | clearsExtraText | rangeOnLoad | unitsOnLoad, .voiceTarget = Voice::panParam },

    // 3..9: the volume envelope
    time ("Attack", nullptr, 1.0f, 50.0f, 0.05f, Voice::attackParam, rangeOnLoad),
    time ("Decay", nullptr, 1.0f, 50.0f, 0.05f, Voice::decayParam, rangeOnLoad),
    { .name = "Sustain", .min = -120.0f, .max = 0.0f, .units = "dB", .skewKind = centre, .skew = -36.0f, .initial = -6.0f,
      .defaultValue = 0.95f, .flags = rangeOnLoad | unitsOnLoad, .voiceTarget = Voice::sustainParam },
    time ("Release", nullptr, 5.0f, 300.0f, 0.05f, Voice::releaseParam, rangeOnLoad),
    slope ("Attack Slope", Voice::attackSlopeParam),
    slope ("Decay Slope", Voice::decaySlopeParam),
    slope ("Release Slope", Voice::releaseSlopeParam),

    // 10..15: the filter
    { .name = "Filter Freq", .min = 20.0f, .max = 20000.0f, .units = "Hz", .skewKind = factor, .skew = 0.2f, .initial = 8000.1f,
      .defaultValue = 0.5f, .flags = melRange, .voiceTarget = Voice::filterFreqParam },
    { .name = "Filter Res", .min = 0.1f, .max = 2.0f, .initial = 1.0f, .defaultValue = 0.5f, .voiceTarget = Voice::filterResParam },
    { .kind = Kind::lfoAlias, .name = "Filter LFO Freq", .shown = "LFO Freq", .min = 0.0f, .max = 0.0f,
      .aliasOf = FilterLfo::freq, .voiceTarget = Voice::filterLfoFreqParam },
    { .kind = Kind::lfoAlias, .name = "Filter LFO Amp", .shown = "LFO %", .min = 0.0f, .max = 100.0f, .units = "%",
      .flags = setsValueRange | rangeOnLoad, .aliasOf = FilterLfo::amp, .voiceTarget = Voice::filterLfoAmpParam },
    { .kind = Kind::lfoAlias, .name = "Filter LFO Warp", .shown = "LFO Warp", .min = 0.0f, .max = 0.0f, .defaultValue = 0.5f,
      .aliasOf = FilterLfo::warp, .voiceTarget = Voice::filterLfoWarpParam },
    { .kind = Kind::lfoAlias, .name = "Filter LFO Phase", .shown = "LFO Phase", .min = 0.0f, .max = 0.0f, .defaultValue = 0.05f,
      .aliasOf = FilterLfo::phase, .voiceTarget = Voice::filterLfoPhaseParam },

    // 16..23: the filter envelope
    time ("Filter Env Attack", "Filter Attack", 1.0f, 50.0f, 0.2f, Voice::filterAttackParam, noFlags),
    time ("Filter Env Decay", "Filter Decay", 1.0f, 50.0f, 0.0f, Voice::filterDecayParam, noFlags),
    { .name = "Filter Env Sustain", .shown = "Filter Sustain", .min = 0.0f, .max = 100.0f, .units = "%", .initial = 0.0f,
      .defaultValue = 1.0f, .voiceTarget = Voice::filterSustainParam },
    time ("Filter Env Release", "Filter Release", 1.0f, 300.0f, 0.05f, Voice::filterReleaseParam, noFlags),
    { .name = "Filter Env Str", .shown = "Filter Amount", .min = 0.0f, .max = 1.0f, .initial = 0.5f, .defaultValue = 0.5f },
    slope ("Filter Attack Slope", Voice::filterAttackSlopeParam),
    slope ("Filter Decay Slope", Voice::filterDecaySlopeParam),
    slope ("Filter Release Slope", Voice::filterReleaseSlopeParam),

    // 24..39: macros 0..3 of effect slots 0..3
    macro(), macro(), macro(), macro(), macro(), macro(), macro(), macro(),
    macro(), macro(), macro(), macro(), macro(), macro(), macro(), macro(),

    // 40, 41: detune
    { .name = "Detune Env", .shown = "Detune Amount", .min = -100.0f, .max = 100.0f, .units = "cents", .initial = 0.0f,
      .defaultValue = 0.5f, .voiceTarget = Voice::detuneEnvParam },
    { .name = "Detune Decay", .min = 5.0f, .max = 500.0f, .units = "ms", .voiceTarget = Voice::detuneDecayParam },

    // 42..62: the oscillators
    oscVolume ("V1 Volume", "OSC1 Volume", Voice::osc1VolumeParam),
    oscVolume ("V2 Volume", "OSC2 Volume", Voice::osc2VolumeParam),
    oscVolume ("V3 Volume", "OSC3 Volume", Voice::osc3VolumeParam),
    oscPan ("V1 Pan", "OSC1 Pan", Voice::osc1PanParam),
    oscPan ("V2 Pan", "OSC2 Pan", Voice::osc2PanParam),
    oscPan ("V3 Pan", "OSC3 Pan", Voice::osc3PanParam),
    oscPitch ("V1 Pitch", "OSC1 Pitch", Voice::osc1PitchParam),
    oscPitch ("V2 Pitch", "OSC2 Pitch", Voice::osc2PitchParam),
    oscPitch ("V3 Pitch", "OSC3 Pitch", Voice::osc3PitchParam),
    oscTone ("V1 Tone", "OSC1 Tone", Voice::osc1ToneParam),
    oscTone ("V2 Tone", "OSC2 Tone", Voice::osc2ToneParam),
    oscTone ("V3 Tone", "OSC3 Tone", Voice::osc3ToneParam),
    oscSkew ("V1 Skew", "OSC1 Skew", Voice::osc1SkewParam),
    oscSkew ("V2 Skew", "OSC2 Skew", Voice::osc2SkewParam),
    oscSkew ("V3 Skew", "OSC3 Skew", Voice::osc3SkewParam),
    oscPhase ("V1 Phase", "OSC1 Phase", Voice::osc1PhaseParam),
    oscPhase ("V2 Phase", "OSC2 Phase", Voice::osc2PhaseParam),
    oscPhase ("V3 Phase", "OSC3 Phase", Voice::osc3PhaseParam),
    { .name = "V1 Overtones", .shown = "OSC1 Overtones", .min = 4.0f, .max = 128.0f, .skewKind = centre, .skew = 32.0f,
      .defaultValue = 0.5f, .voiceTarget = Voice::osc1OvertonesParam },
    { .name = "V2 Overtones", .shown = "OSC2 Overtones", .min = 4.0f, .max = 128.0f, .skewKind = factor, .skew = 0.5f,
      .defaultValue = 0.5f, .voiceTarget = Voice::osc2OvertonesParam },
    { .name = "V3 Overtones", .shown = "OSC3 Overtones", .min = 4.0f, .max = 128.0f, .skewKind = factor, .skew = 0.5f,
      .defaultValue = 0.5f, .voiceTarget = Voice::osc3OvertonesParam },

    // 63..66
    { .name = "Pitch Bend", .min = -1.0f, .max = 1.0f, .initial = 0.0f, .defaultValue = 0.5f },
    { .kind = Kind::modWheel, .name = "Mod Wheel", .shown = "Mod Wheel", .min = 0.0f, .max = 0.0f, .defaultValue = 0.5f, .flags = isMeta },
    { .name = "Pitch Bend Amount", .shown = "Bend Amount", .min = 0.0f, .max = 24.0f, .skewKind = centre, .skew = 5.0f, .initial = 2.0f,
      .defaultValue = 1.0f / 12.0f, .flags = setsValueRange | wholeNumbers | rangeOnLoad },
    { .name = "Portamento Speed", .shown = "Slide", .min = 1.0f, .max = 500.0f, .skewKind = factor, .skew = 0.3f, .initial = 500.0f,
      .defaultValue = 0.5f },
};

//==============================================================================
// What the compiler checks of the table.

constexpr bool sameText (const char* a, const char* b)
{
    // Stops at the first difference or at the end of a. If b is shorter, its terminator differs
    // from a's character, so neither string is read past its end.
    while (*a != 0 && *a == *b)
        ++a, ++b;
    // True only if both stopped on their terminators: "Pan" against "Panic" compares 0 with 'i'
    // and gives false.
    return *a == *b;
}

// Counts the rows that name each voice parameter. With two rows on one target, the voice would
// hold whichever value was mirrored last.
constexpr bool eachVoiceParameterMirroredOnce()
{
    // Starts at 0, so noVoiceParam (-1), which many rows share, is not taken for a duplicate.
    for (int v = 0; v < Voice::numVoiceParams; ++v)
    {
        int count = 0;
        for (const auto& r : rows)
            count += r.voiceTarget == v ? 1 : 0;
        // A count of zero is accepted: no row names filterEnvStrParam.
        if (count > 1)
            return false;
    }
    return true;
}

// Checks both directions at once, since != between the two conditions finds a row where just one
// holds. A plain row with aliasOf = amp gives false != true and fails; a plain row with none gives
// false != false and passes.
constexpr bool onlyAliasesNameAnLfoParameter()
{
    for (const auto& r : rows)
        if ((r.kind == Kind::lfoAlias) != (r.aliasOf != FilterLfo::none))
            return false;
    return true;
}

/** A synth index the processor names: the row's name and voice counterpart. */
constexpr bool rowIs (int index, const char* name, Voice voice)
{
    // The index needs no range check: reading outside rows in a constant expression does not
    // compile, so a bad index also stops the build.
    return sameText (rows[index].name, name) && rows[index].voiceTarget == voice;
}

static_assert (std::size (rows) == numRows, "one row per synth parameter");
static_assert (eachVoiceParameterMirroredOnce(), "two synth parameters drive one voice parameter");
static_assert (onlyAliasesNameAnLfoParameter(), "an LFO alias without its source, or a source on another row");
// The names cross over here: the synth's Volume reaches no voice, while the voice's volumeParam
// belongs to Voice Gain, one row later.
static_assert (rowIs (FervorSynthAP::volumeParam, "Volume", Voice::noVoiceParam));
static_assert (rowIs (FervorSynthAP::voiceGainParam, "Voice Gain", Voice::volumeParam));
static_assert (rowIs (FervorSynthAP::attackParam, "Attack", Voice::attackParam));
static_assert (rowIs (FervorSynthAP::releaseParam, "Release", Voice::releaseParam));
static_assert (rowIs (FervorSynthAP::filterFreqParam, "Filter Freq", Voice::filterFreqParam));
static_assert (rowIs (FervorSynthAP::lfoAmpParam, "Filter LFO Amp", Voice::filterLfoAmpParam));
static_assert (rowIs (FervorSynthAP::filterEnvStrParam, "Filter Env Str", Voice::noVoiceParam));
// Macro rows have neither a name nor a voice target for rowIs to compare, so the kind is tested
// instead.
static_assert (rows[FervorSynthAP::effectsFirstParam].kind == Kind::effectMacro);
static_assert (rowIs (FervorSynthAP::detuneEnvParam, "Detune Env", Voice::detuneEnvParam));
// Of each oscillator group checked here only the first row is pinned; the table keeps the rows for
// OSC2 and OSC3 at the next two indices.
static_assert (rowIs (FervorSynthAP::oscVolumeParam, "V1 Volume", Voice::osc1VolumeParam));
static_assert (rowIs (FervorSynthAP::oscPitchParam, "V1 Pitch", Voice::osc1PitchParam));
static_assert (rowIs (FervorSynthAP::oscToneParam, "V1 Tone", Voice::osc1ToneParam));
static_assert (rowIs (FervorSynthAP::oscPhaseParam, "V1 Phase", Voice::osc1PhaseParam));
static_assert (rowIs (FervorSynthAP::modWheelParam, "Mod Wheel", Voice::noVoiceParam));
static_assert (rowIs (FervorSynthAP::portamentoParam, "Portamento Speed", Voice::noVoiceParam));
} // namespace

const Row& row (int index) noexcept
{
    // Clamping means the reference is to a real row even for a bad index: -1 gives Volume, 67
    // gives Portamento Speed. The caller cannot tell from the result that the index was outside
    // the table.
    return rows[juce::jlimit (0, numRows - 1, index)];
}

int voiceTarget (int index) noexcept
{
    // Not clamped as in row(), because a bad index would then report another parameter's voice
    // target. -1 means either no such parameter or one without a voice counterpart: 2 (Pan) gives
    // 1, while 0 (Volume) and 67 both give -1.
    return juce::isPositiveAndBelow (index, numRows) ? (int) rows[index].voiceTarget : -1;
}
} // namespace SynthParameterTable
