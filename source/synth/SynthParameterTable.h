#pragma once

#include "synth/VoiceParams.h"
#include "synth/lfo/WaveGenProcessor.h"

#include <juce_core/juce_core.h>

#include <limits>

/**
    The synth processor's 67 parameters, one row each, in index order: what the processor builds at
    construction, imposes again after every state load, and mirrors onto its voices. A parameter is
    defined here once, so a host value means the same plain value in a fresh instance, after a state
    load and in a second instance that loads that state. Rows are written with designated
    initialisers; a field a row leaves out keeps the default below.
*/
namespace SynthParameterTable
{
    /** What a row makes. */
    enum class Kind
    {
        plain,         // a parameter of its own
        lfoAlias,      // an alias of a filter-LFO parameter (aliasOf names it)
        effectMacro,   // an alias of an effect slot's macro (index 24 + 4 x slot + macro)
        modWheel       // an alias of "Filter Freq" with that parameter's identifier
    };

    enum class Skew
    {
        none,
        factor,   // skew set directly
        centre    // the skew that puts the plain value skew in the middle of the range
    };

    /** The filter LFO's parameter a row aliases. */
    enum class FilterLfo
    {
        none = -1,
        freq = WaveGenProcessor::freqParam,
        amp = WaveGenProcessor::ampParam,
        warp = WaveGenProcessor::warpParam,
        phase = WaveGenProcessor::phaseParam
    };

    using Voice = VoiceParams::ParamIndex;

    /** Extra settings of a row, combined as bits. */
    enum Flags
    {
        noFlags          = 0,
        setsValueRange   = 1 << 0,   // the value object's full and current range follow the range
        melRange         = 1 << 1,   // built on the shared mel-scaled frequency range
        pitchTone        = 1 << 2,   // pitch range mode 0..24 with chromatic quantisation (mask 4095)
        wholeNumbers     = 1 << 3,   // whole numbers only, set after the initial value
        clearsQuantising = 1 << 4,   // a load turns beat quantisation off and clamps the value
        clearsExtraText  = 1 << 5,   // a load clears the value label's affix
        isMeta           = 1 << 6,
        rangeOnLoad      = 1 << 7,   // a load resets the current range to the whole range
        unitsOnLoad      = 1 << 8    // a load restores the units (others keep saved units, e.g. "meas")
    };

    inline constexpr float unset = std::numeric_limits<float>::quiet_NaN();

    struct Row
    {
        Kind kind = Kind::plain;
        const char* name = "";             // parameter ID, identifier source
        const char* shown = nullptr;       // display name, or nullptr for the name
        float min = 0.0f, max = 0.0f;      // range (ignored for aliases, which keep their source's)
        const char* units = nullptr;       // nullptr: no units
        Skew skewKind = Skew::none;
        float skew = 0.0f;
        float initial = unset;             // plain value after construction (NaN: never set)
        float defaultValue = unset;        // normalised default as stored (NaN: not set)
        int flags = noFlags;
        FilterLfo aliasOf = FilterLfo::none;        // lfoAlias: the filter LFO's parameter
        Voice voiceTarget = Voice::noVoiceParam;    // the voice parameter mirroring it
    };

    constexpr int numRows = 67;

    /** The row of a parameter index (0..66). */
    const Row& row (int index) noexcept;

    /** The voice parameter that mirrors synth parameter i, or -1. */
    int voiceTarget (int index) noexcept;
}
