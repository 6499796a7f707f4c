#pragma once

#include <juce_core/juce_core.h>

/**
    The synth processor's 67 parameters, one row each, in index order: what the processor builds at
    construction, imposes again after every state load, and mirrors onto its voices. A parameter is
    defined here once, so a host value means the same plain value in a fresh instance, after a state
    load and in a second instance that loads that state.
*/
namespace SynthParameterTable
{
    /** What a row makes. */
    enum class Kind
    {
        plain,         // a parameter of its own
        lfoAlias,      // an alias of a filter-LFO parameter (aliasOf is its index)
        effectMacro,   // an alias of an effect slot's macro (index 24 + 4 x slot + macro)
        modWheel       // an alias of "Filter Freq" with that parameter's identifier
    };

    enum class Skew
    {
        none,
        factor,   // skew set directly
        centre    // the skew that puts the plain value skew in the middle of the range
    };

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

    struct Row
    {
        Kind kind;
        const char* name;      // parameter ID, identifier source
        const char* shown;     // display name, or nullptr for the name
        float min, max;        // range (ignored for aliases, which keep their source's)
        const char* units;     // nullptr: no units
        Skew skewKind;
        float skew;
        float initial;         // plain value after construction (NaN: never set)
        float defaultValue;    // normalised default as stored (NaN: not set)
        int flags;
        int aliasOf;           // lfoAlias: the filter LFO's parameter index
        int voiceTarget;       // the voice parameter mirroring it, or -1
    };

    constexpr int numRows = 67;

    /** The row of a parameter index (0..66). */
    const Row& row (int index) noexcept;

    /** The voice parameter that mirrors synth parameter i, or -1. */
    int voiceTarget (int index) noexcept;
}
