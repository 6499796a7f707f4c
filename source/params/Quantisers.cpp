/*
 * Rounds plain numbers to musical grids and keeps no state between calls. quantiseBeat strips the
 * sign, snaps the magnitude by the rule its index selects and restores the sign; the dotted,
 * triplet and common grids scale a power of two from gridStep. quantisePitch instead searches
 * upwards through a 12-bit scale mask. Non-finite inputs come back unchanged.
 */
#include "params/Quantisers.h"

#include <cmath>

namespace
{
// Power of two nearest to x, doubled when x lies more than the given factor above it
// (the "strictly above" and "at or above" forms differ between the grids).
double gridStep (double x, bool doubleWhenAtThreshold)
{
    auto p = nearestPowerOfTwo (x);
    const auto threshold = 1.1 * p;

    if (doubleWhenAtThreshold ? (x >= threshold) : (x > threshold))
        p *= 2.0;

    return p;
}
} // namespace

double nearestPowerOfTwo (double x)
{
    if (x == 0.0 || ! std::isfinite (x))
        return x == 0.0 ? 0.0 : x;

    // Rounding the exponent puts the switch at the geometric mean of two neighbours: 3 has
    // exponent 1.58 and gives 4, while 2.8 gives 2.
    return std::pow (2.0, std::round (std::log (std::abs (x)) / std::log (2.0)));
}

double quantiseBeat (double value, int index)
{
    if (! std::isfinite (value))
        return value;

    const double sign = value < 0.0 ? -1.0 : 1.0;
    double x = std::abs (value);

    if (x > 0.0 && x < 1.0 / 256.0)
        x = 0.0;

    double r = 0.0;

    switch (index)
    {
        // For example, 1.2 lies above 1.1 times 1, so the step doubles to 2 and the result is 1.5.
        case 2:  r = 0.75 * gridStep (x, false); break;
        case 3:  r = nearestPowerOfTwo (x); break;
        case 4:  r = 2.0 * gridStep (x, false) / 3.0; break;

        case 5:
        {
            const auto p = gridStep (x, true);
            const auto r0 = x > 1.0 ? 1.0 / x : x;

            // The ratio of x to p picks the nearest kind: with p at 0.5, 0.3 becomes the triplet
            // 0.333, 0.36 the dotted 0.375 and 0.45 the straight 0.5.
            if (x <= 0.52 * p)       r = r0;
            else if (x <= 0.68 * p)  r = 2.0 * p / 3.0;
            else if (x <= 0.8 * p)   r = 0.75 * p;
            else                     r = p;

            if (x > 1.0 && r < 1.0 && r > 0.0)
                r = 1.0 / r;
            break;
        }

        case 6:
        case 9:  r = std::round (x); break;

        case 7:
        {
            const auto n = std::trunc (x);
            // Moves on to the next even number even from an exact one: 3.7 gives 4, and 4 gives 6.
            r = n - std::fmod (n, 2.0) + 2.0;
            break;
        }

        case 8:
        {
            const auto n = std::trunc (x);
            const auto m = std::trunc (x - 1.0);
            r = n - std::fmod (m, 2.0) + 1.0;
            break;
        }

        case 10:
            if (x > 1.0)
                r = (double) std::round ((float) x);
            else
                r = x > 0.0 ? 1.0 / std::round (1.0 / x) : 0.0;
            break;

        case 11:
        {
            const auto n = std::trunc (x);
            // Lands on 1, 6, 11 and so on: 4.9 gives 1, 7 gives 6.
            r = n - std::fmod (n, 5.0) + 1.0;
            break;
        }

        default:
            return value;
    }

    return sign * r;
}

double quantisePitch (int baseKey, int scaleMask, double semitones)
{
    const int mask = scaleMask & 0xfff;

    if (scaleMask <= 1 || mask == 0 || ! std::isfinite (semitones))
        return semitones;

    // Move the base key down by whole octaves until it lies at or below the value.
    double k = (double) baseKey;
    if (semitones < k)
        k -= 12.0 * std::ceil ((k - semitones) / 12.0);
    while (semitones < k)   // guards against rounding in the line above
        k -= 12.0;

    const double n = std::trunc (semitones);
    // With k at or below the value, the remainder is a scale degree from 0 to 11, also for
    // negative values: -3.5 with base key 0 has k = -12, n = -3 and j = 9.
    const int j = (int) std::fmod (n - k, 12.0);
    const double octaveStart = n - j;

    for (int b = j; b < 12; ++b)
        if ((mask >> b) & 1)
            return octaveStart + b;

    // No note is left in this octave, so the lowest one of the next is taken: with mask 5 and base
    // key 0, 63 gives 72.
    for (int b = 0; b < 12; ++b)
        if ((mask >> b) & 1)
            return octaveStart + b + 12;

    return semitones;
}
