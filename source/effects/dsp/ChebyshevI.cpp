#include "effects/dsp/ChebyshevI.h"

#include <algorithm>
#include <cmath>

namespace Dsp::ChebyshevI
{
namespace
{
    /** A shelf's ripple is at most this fraction of its gain. */
    constexpr double maxShelfRippleFraction = 0.5;
}

complex_t analogPole (int order, int k, double v0) noexcept
{
    if (2 * k + 1 == order)
        return { -std::sinh (v0), 0.0 };

    const double theta = doublePi * (2 * k + 1) / (2.0 * order);
    return { -std::sinh (v0) * std::sin (theta), std::cosh (v0) * std::cos (theta) };
}

void AnalogLowPass::design (const AnalogPrototype& prototype, AnalogLayout& layout) noexcept
{
    // |H(jw)|^2 = 1 / (1 + eps^2 T_n(w)^2), the ripple being 10 log10 (1 + eps^2) dB.
    const int n = prototype.order;
    const double eps = epsilonForDb (prototype.rippleDb);
    const double v0 = std::asinh (1.0 / eps) / n;
    layout.reset();

    for (int k = n / 2 - 1; k >= 0; --k)
        layout.addPoleZeroConjugatePairs (analogPole (n, k, v0), infinity());

    if ((n & 1) != 0)
        layout.add (analogPole (n, n / 2, v0), infinity());

    // An even order starts at the bottom of its ripple.
    layout.setNormal (analogNormalDC, (n & 1) != 0 ? 1.0 : 1.0 / std::sqrt (1.0 + eps * eps));
}

void AnalogLowShelf::design (const AnalogPrototype& prototype, AnalogLayout& layout) noexcept
{
    // A boost by g: |H(jw)|^2 = (g^2 + eps^2 T_n(w)^2) / (1 + eps^2 T_n(w)^2), which swings between
    // g^2 and g^2 / r (r the ripple as a power ratio) up to w = 1 and falls to 1 beyond. The poles
    // are those of a Chebyshev low pass with eps, the zeros those of one with eps / g.
    const int n = prototype.order;
    const double gainDb = std::abs (prototype.gainDb);
    const double fraction = gainDb > 0.0 ? std::min (prototype.rippleDb / gainDb, maxShelfRippleFraction)
                                         : maxShelfRippleFraction;

    // eps^2 = (r - 1) / (1 - r / g^2), written with the ripple as a fraction of the gain so that
    // it stays exact as the gain approaches 0 dB.
    const double logPowerGain = gainDb * doubleLn10 / 10.0;
    const double eps2 = logPowerGain > 1.0e-12 ? std::expm1 (fraction * logPowerGain) / -std::expm1 (-(1.0 - fraction) * logPowerGain)
                                               : fraction / (1.0 - fraction);
    const double eps = std::sqrt (eps2);
    const double g = std::pow (10.0, gainDb / 20.0);
    const double poleV0 = std::asinh (1.0 / eps) / n;
    const double zeroV0 = std::asinh (g / eps) / n;
    const bool cut = prototype.gainDb < 0.0;
    layout.reset();

    for (int k = n / 2 - 1; k >= 0; --k)
        addShelfPair (layout, analogPole (n, k, poleV0), analogPole (n, k, zeroV0), cut);

    if ((n & 1) != 0)
        addShelfRealPole (layout, analogPole (n, n / 2, poleV0).real(), analogPole (n, n / 2, zeroV0).real(), cut);

    layout.setNormal (analogNormalInfinity, 1.0);
}

} // namespace Dsp::ChebyshevI
