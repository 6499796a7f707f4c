#pragma once

#include "effects/dsp/PoleFilter.h"

/** Chebyshev type I designs: an equiripple pass band whose level swings by the ripple setting,
    the cutoff being the pass band's edge (where the level last touches -ripple), and a steeper
    fall than Butterworth beyond it. A shelf's gain ripples by the same amount (at most half the
    gain) across its shelf band, which ends at the cutoff. */
namespace Dsp::ChebyshevI
{
constexpr int maxOrder = 50;

/** The k-th pole (k < order / 2: positive imaginary part; k = order / 2 of an odd order: the
    real pole) of a Chebyshev type I prototype with v0 = asinh (1 / epsilon) / order. */
complex_t analogPole (int order, int k, double v0) noexcept;

struct AnalogLowPass : AnalogPrototypeTraits<maxOrder, false, shapeRipple>
{
    static const char* getFamilyName() noexcept { return "Chebyshev I"; }
    static void design (const AnalogPrototype& prototype, AnalogLayout& layout) noexcept;
};

struct AnalogLowShelf : AnalogPrototypeTraits<maxOrder, true, shapeRipple>
{
    static const char* getFamilyName() noexcept { return "Chebyshev I"; }
    static void design (const AnalogPrototype& prototype, AnalogLayout& layout) noexcept;
};

using Design = PassAndShelfDesigns<AnalogLowPass, AnalogLowShelf>;

} // namespace Dsp::ChebyshevI
