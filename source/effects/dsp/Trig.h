#pragma once

namespace Dsp
{
/** Sine and cosine of one angle. */
struct SinCos
{
    double sin = 0.0, cos = 1.0;
};

/** Sine and cosine of an angle in 0..pi (the angular frequencies of a design), to within about
    1e-13, with no library call: cheap enough for coefficient updates a few samples apart. Both
    come from the half angle, on which the series converge fast. */
inline SinCos sinCosOfAngle (double w) noexcept
{
    const double x = 0.5 * w;
    const double z = x * x, z2 = z * z, z4 = z2 * z2, z8 = z4 * z4;

    // Taylor series to x^19 and x^18 (the first terms left out stay below 4e-15 at pi/2), summed
    // in pairs, pairs of pairs and so on, which keeps the chain of dependent steps short.
    const double s = x * ((((1.0 - z * (1.0 / 6.0)) + z2 * (1.0 / 120.0 - z * (1.0 / 5040.0)))
                          + z4 * ((1.0 / 362880.0 - z * (1.0 / 39916800.0)) + z2 * (1.0 / 6227020800.0 - z * (1.0 / 1307674368000.0))))
                          + z8 * (1.0 / 355687428096000.0 - z * (1.0 / 121645100408832000.0)));

    const double c = (((1.0 - z * (1.0 / 2.0)) + z2 * (1.0 / 24.0 - z * (1.0 / 720.0)))
                     + z4 * ((1.0 / 40320.0 - z * (1.0 / 3628800.0)) + z2 * (1.0 / 479001600.0 - z * (1.0 / 87178291200.0))))
                     + z8 * (1.0 / 20922789888000.0 - z * (1.0 / 6402373705728000.0));

    return { 2.0 * s * c, 1.0 - 2.0 * s * s };
}

} // namespace Dsp
