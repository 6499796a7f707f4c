#include "effects/dsp/Bessel.h"

#include "effects/dsp/PolynomialRoots.h"
#include "effects/dsp/PrototypeTable.h"

#include <cmath>

namespace Dsp::Bessel
{
namespace
{
    /** theta_n (s) / theta_n' (s) of the reverse Bessel polynomial, by its recurrence
        theta_n = (2n - 1) theta_(n-1) + s^2 theta_(n-2), theta_0 = 1, theta_1 = s + 1. */
    complex_ld newtonStep (int order, complex_ld s) noexcept
    {
        complex_ld previous = 1.0L, current = s + 1.0L;
        complex_ld previousSlope = 0.0L, currentSlope = 1.0L;

        for (int n = 2; n <= order; ++n)
        {
            const complex_ld next = (long double) (2 * n - 1) * current + s * s * previous;
            const complex_ld nextSlope = (long double) (2 * n - 1) * currentSlope + 2.0L * s * previous + s * s * previousSlope;
            previous = current;
            current = next;
            previousSlope = currentSlope;
            currentSlope = nextSlope;
        }

        return current / currentSlope;
    }

    /** |H(jw)|^2 of an all-pole prototype with unity gain at DC. */
    double powerGain (const complex_ld* poles, int order, double w) noexcept
    {
        long double result = 1.0L;

        for (int i = 0; i < order; ++i)
            result *= std::norm (poles[i]) / std::norm (complex_ld (0.0L, w) - poles[i]);

        return (double) result;
    }

    PrototypeTable<maxOrder> makeTable() noexcept
    {
        PrototypeTable<maxOrder> table;

        for (int order = 1; order <= maxOrder; ++order)
        {
            // theta_n has unit leading coefficient and the constant (2n)! / (2^n n!), so its roots
            // lie around a circle of that constant's n-th root; their mean is -(n + 1) / 2.
            const long double radius = std::exp ((std::lgamma (2.0L * order + 1.0L) - order * std::log (2.0L)
                                                  - std::lgamma (order + 1.0L)) / order);
            complex_ld roots[maxOrder];

            for (int i = 0; i < order; ++i)
                roots[i] = complex_ld (-0.5L * (order + 1), 0.0L)
                         + std::polar (radius * 0.5L, 2.0L * (long double) doublePi * (i + 0.25L) / order);

            findPolynomialRoots (order, roots, [order] (complex_ld s) { return newtonStep (order, s); });

            // From unit delay at DC to -3 dB at w = 1: find the -3 dB frequency (the magnitude
            // falls monotonically) and scale the poles by it.
            double lo = 1.0e-3, hi = 1.0e3;

            for (int step = 0; step < 200; ++step)
            {
                const double mid = std::sqrt (lo * hi);
                (powerGain (roots, order, mid) > 0.5 ? lo : hi) = mid;
            }

            const long double scale = 1.0L / std::sqrt ((long double) lo * (long double) hi);

            for (int i = 0; i < order; ++i)
                roots[i] *= scale;

            table.store (order, roots);
        }

        return table;
    }

    const PrototypeTable<maxOrder>& poleTable() noexcept
    {
        static const PrototypeTable<maxOrder> table = makeTable();
        return table;
    }
}

void AnalogLowPass::design (const AnalogPrototype& prototype, AnalogLayout& layout) noexcept
{
    poleTable().fill (prototype.order, layout);
}

} // namespace Dsp::Bessel
