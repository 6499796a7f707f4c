#pragma once

#include "effects/dsp/PoleFilter.h"

/** Chebyshev type II (inverse Chebyshev) designs: a flat pass band and an equiripple stop band
    that never rises above -stop dB, the cutoff being the stop band's edge. A shelf of power gain
    g^2 is flat across its shelf band; beyond the cutoff (its stop band) its power gain stays
    within 10^(-stop / 10) (g^2 - 1) of 1. */
namespace Dsp::ChebyshevII
{
constexpr int maxOrder = 50;

struct AnalogLowPass : AnalogPrototypeTraits<maxOrder, false, shapeStop>
{
    static const char* getFamilyName() noexcept { return "Chebyshev II"; }
    static void design (const AnalogPrototype& prototype, AnalogLayout& layout) noexcept;
};

struct AnalogLowShelf : AnalogPrototypeTraits<maxOrder, true, shapeStop>
{
    static const char* getFamilyName() noexcept { return "Chebyshev II"; }
    static void design (const AnalogPrototype& prototype, AnalogLayout& layout) noexcept;
};

using Design = PassAndShelfDesigns<AnalogLowPass, AnalogLowShelf>;

} // namespace Dsp::ChebyshevII
