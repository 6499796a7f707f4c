#pragma once

#include "effects/dsp/PoleFilter.h"

/** Legendre (Papoulis' optimum "L") designs: the steepest fall at the cutoff that a monotonic
    pass band allows, steeper than Butterworth of the same order; -3 dB at the cutoff (at the band
    edges of band designs). */
namespace Dsp::Legendre
{
constexpr int maxOrder = 25;

struct AnalogLowPass : AnalogPrototypeTraits<maxOrder, false, shapeNone>
{
    static const char* getFamilyName() noexcept { return "Legendre"; }
    static void design (const AnalogPrototype& prototype, AnalogLayout& layout) noexcept;
};

using Design = PassDesigns<AnalogLowPass>;

} // namespace Dsp::Legendre
