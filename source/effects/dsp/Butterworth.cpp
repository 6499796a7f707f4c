#include "effects/dsp/Butterworth.h"

#include <cmath>

namespace Dsp::Butterworth
{
namespace
{
    /** The angle of the k-th pole with a positive imaginary part on the Butterworth circle. */
    double poleAngle (int order, int k) noexcept
    {
        return doublePi * (0.5 + (2 * k + 1) / (2.0 * order));
    }
}

void AnalogLowPass::design (const AnalogPrototype& prototype, AnalogLayout& layout) noexcept
{
    const int n = prototype.order;
    layout.reset();

    for (int k = n / 2 - 1; k >= 0; --k)
        layout.addPoleZeroConjugatePairs (std::polar (1.0, poleAngle (n, k)), infinity());

    if ((n & 1) != 0)
        layout.add (complex_t (-1.0, 0.0), infinity());

    layout.setNormal (analogNormalDC, 1.0);
}

void AnalogLowShelf::design (const AnalogPrototype& prototype, AnalogLayout& layout) noexcept
{
    // Poles and zeros on Butterworth circles of radii g^(-1/2n) and g^(1/2n):
    // |H(jw)|^2 = (w^2n + g) / (w^2n + 1/g), g at DC, 1 at infinity and sqrt g at w = 1.
    const int n = prototype.order;
    const bool cut = prototype.gainDb < 0.0;
    const double poleRadius = std::pow (10.0, -std::abs (prototype.gainDb) / (40.0 * n));
    const double zeroRadius = 1.0 / poleRadius;
    layout.reset();

    for (int k = n / 2 - 1; k >= 0; --k)
    {
        const double angle = poleAngle (n, k);
        addShelfPair (layout, std::polar (poleRadius, angle), std::polar (zeroRadius, angle), cut);
    }

    if ((n & 1) != 0)
        addShelfRealPole (layout, -poleRadius, -zeroRadius, cut);

    layout.setNormal (analogNormalInfinity, 1.0);
}

} // namespace Dsp::Butterworth
