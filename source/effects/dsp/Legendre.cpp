#include "effects/dsp/Legendre.h"

#include "effects/dsp/PolynomialRoots.h"
#include "effects/dsp/PrototypeTable.h"

#include <array>
#include <cmath>

namespace Dsp::Legendre
{
namespace
{
    constexpr int maxTerms = maxOrder / 2 + 1;
    constexpr int quadraturePoints = maxOrder / 2 + 1; // exact for the integrand's degree, at most maxOrder

    /** Nodes and weights of Gauss-Legendre quadrature on [-1, 1]. */
    struct Quadrature
    {
        std::array<long double, quadraturePoints> nodes {}, weights {};

        Quadrature() noexcept
        {
            constexpr int m = quadraturePoints;

            for (int i = 0; i < m; ++i)
            {
                long double x = std::cos ((long double) doublePi * (i + 0.75L) / (m + 0.5L));
                long double slope = 1.0L;

                for (int step = 0; step < 100; ++step)
                {
                    long double previous = 1.0L, current = x;

                    for (int n = 2; n <= m; ++n)
                    {
                        const long double next = ((2 * n - 1) * x * current - (n - 1) * previous) / n;
                        previous = current;
                        current = next;
                    }

                    slope = m * (x * current - previous) / (x * x - 1.0L);
                    const long double dx = current / slope;
                    x -= dx;

                    if (std::abs (dx) < 1.0e-19L)
                        break;
                }

                nodes[(size_t) i] = x;
                weights[(size_t) i] = 2.0L / ((1.0L - x * x) * slope * slope);
            }
        }
    };

    /**
        Papoulis' optimum monotonic response of order n: |H(jw)|^2 = 1 / (1 + L_n(w^2)) with

            L_n(w^2) = integral from -1 to 2 w^2 - 1 of (x + 1)^e [sum a_i P_i(x)]^2 dx

        (e = 0 for odd n = 2k + 1, e = 1 for even n = 2k + 2), the a_i making L_n(0) = 0, L_n(1) = 1
        and the fall at w = 1 as steep as a monotonic L_n allows.
    */
    struct OptimumResponse
    {
        explicit OptimumResponse (int order) noexcept
            : even ((order & 1) == 0), terms (even ? (order - 2) / 2 + 1 : (order - 1) / 2 + 1)
        {
            const int k = terms - 1;

            for (int i = 0; i <= k; ++i)
            {
                if (! even)
                    a[(size_t) i] = (2 * i + 1) / (std::sqrt (2.0L) * (k + 1));
                else if ((i & 1) == (k & 1))
                    a[(size_t) i] = (2 * i + 1) / std::sqrt ((long double) (k + 1) * (k + 2));
            }
        }

        /** (x + 1)^e [sum a_i P_i(x)]^2, the series summed along the Legendre recurrence. */
        complex_ld integrand (complex_ld x) const noexcept
        {
            complex_ld previous = 1.0L, current = x;
            complex_ld sum = a[0];

            for (int i = 1; i < terms; ++i)
            {
                sum += a[(size_t) i] * current;
                const complex_ld next = ((long double) (2 * i + 1) * x * current - (long double) i * previous) / (long double) (i + 1);
                previous = current;
                current = next;
            }

            return even ? (x + 1.0L) * sum * sum : sum * sum;
        }

        /** (1 + L_n(v)) / (d/dv of it) at v = w^2: the integral along the straight path from -1. */
        complex_ld newtonStep (complex_ld v, const Quadrature& q) const noexcept
        {
            const complex_ld y = 2.0L * v - 1.0L;
            const complex_ld halfSpan = (y + 1.0L) * 0.5L;
            complex_ld integral = 0.0L;

            for (size_t i = 0; i < q.nodes.size(); ++i)
                integral += q.weights[i] * integrand (-1.0L + halfSpan * (q.nodes[i] + 1.0L));

            return (1.0L + integral * halfSpan) / (2.0L * integrand (y));
        }

        bool even;
        int terms;
        std::array<long double, maxTerms> a {};
    };

    PrototypeTable<maxOrder> makeTable() noexcept
    {
        const Quadrature quadrature;
        PrototypeTable<maxOrder> table;

        for (int order = 1; order <= maxOrder; ++order)
        {
            // 1 + L_n(v) has n roots v near the unit circle (for Butterworth, v^n = -1); each gives
            // the pole s = -sqrt (-v) of the left half plane.
            const OptimumResponse response (order);
            complex_ld roots[maxOrder];

            for (int i = 0; i < order; ++i)
                roots[i] = std::polar (1.0L, (long double) doublePi * (2 * i + 1.25L) / order);

            findPolynomialRoots (order, roots, [&] (complex_ld v) { return response.newtonStep (v, quadrature); });

            for (int i = 0; i < order; ++i)
                roots[i] = -std::sqrt (-roots[i]);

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

} // namespace Dsp::Legendre
