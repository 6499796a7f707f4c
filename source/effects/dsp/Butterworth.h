#pragma once

#include "effects/dsp/PoleFilter.h"

/** Butterworth designs: the flattest pass band there is, -3 dB at the cutoff (at the band edges
    of band designs). A shelf passes half its gain (in dB) at its cutoff. */
namespace Dsp::Butterworth
{
constexpr int maxOrder = 50;

struct AnalogLowPass : AnalogPrototypeTraits<maxOrder, false, shapeNone>
{
    static const char* getFamilyName() noexcept { return "Butterworth"; }
    static void design (const AnalogPrototype& prototype, AnalogLayout& layout) noexcept;
};

struct AnalogLowShelf : AnalogPrototypeTraits<maxOrder, true, shapeNone>
{
    static const char* getFamilyName() noexcept { return "Butterworth"; }
    static void design (const AnalogPrototype& prototype, AnalogLayout& layout) noexcept;
};

using Design = PassAndShelfDesigns<AnalogLowPass, AnalogLowShelf>;

} // namespace Dsp::Butterworth
