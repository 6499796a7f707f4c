#include "effects/dsp/ChebyshevII.h"

#include "effects/dsp/ChebyshevI.h"

#include <cmath>

namespace Dsp::ChebyshevII
{
namespace
{
    /** eps of |L(jw)|^2 = eps^2 T_n(1/w)^2 / (1 + eps^2 T_n(1/w)^2), whose stop band peaks at
        eps^2 / (1 + eps^2) = 10^(-stopDb / 10). */
    double stopEpsilon (double stopDb) noexcept
    {
        return 1.0 / epsilonForDb (stopDb);
    }

    /** The roots of 1 + e^2 T_n(1/w)^2 are the reciprocals of type I poles; kept with a positive
        imaginary part. */
    complex_t inversePole (int order, int k, double v0) noexcept
    {
        return 1.0 / std::conj (ChebyshevI::analogPole (order, k, v0));
    }

    /** Where T_n(1/w) = 0. */
    complex_t stopBandZero (int order, int k) noexcept
    {
        return { 0.0, 1.0 / std::cos (doublePi * (2 * k + 1) / (2.0 * order)) };
    }
}

void AnalogLowPass::design (const AnalogPrototype& prototype, AnalogLayout& layout) noexcept
{
    const int n = prototype.order;
    const double v0 = std::asinh (1.0 / stopEpsilon (prototype.stopDb)) / n;
    layout.reset();

    for (int k = n / 2 - 1; k >= 0; --k)
        layout.addPoleZeroConjugatePairs (inversePole (n, k, v0), stopBandZero (n, k));

    if ((n & 1) != 0)
        layout.add (inversePole (n, n / 2, v0), infinity());

    layout.setNormal (analogNormalDC, 1.0);
}

void AnalogLowShelf::design (const AnalogPrototype& prototype, AnalogLayout& layout) noexcept
{
    // A boost by g: |H(jw)|^2 = 1 + (g^2 - 1) |L(jw)|^2 = (1 + g^2 eps^2 T^2) / (1 + eps^2 T^2) with
    // T = T_n(1/w): the poles are those of the low pass, the zeros those of one with g eps.
    const int n = prototype.order;
    const double eps = stopEpsilon (prototype.stopDb);
    const double g = std::pow (10.0, std::abs (prototype.gainDb) / 20.0);
    const double poleV0 = std::asinh (1.0 / eps) / n;
    const double zeroV0 = std::asinh (1.0 / (g * eps)) / n;
    const bool cut = prototype.gainDb < 0.0;
    layout.reset();

    for (int k = n / 2 - 1; k >= 0; --k)
        addShelfPair (layout, inversePole (n, k, poleV0), inversePole (n, k, zeroV0), cut);

    if ((n & 1) != 0)
        addShelfRealPole (layout, inversePole (n, n / 2, poleV0).real(), inversePole (n, n / 2, zeroV0).real(), cut);

    layout.setNormal (analogNormalDC, std::pow (10.0, prototype.gainDb / 20.0));
}

} // namespace Dsp::ChebyshevII
