#include "effects/dsp/Elliptic.h"

#include <algorithm>
#include <cmath>

namespace Dsp::Elliptic
{
namespace
{
    constexpr double smallestModulus = 1.0e-300;

    /** The descending Landen sequence of a modulus k: k_(n+1) = (k_n / (1 + k_n'))^2, down to
        where the next step would change nothing. Jacobi's elliptic functions of modulus k follow
        from the circular functions through it. */
    struct LandenSequence
    {
        static constexpr int maxSteps = 16;

        LandenSequence (double k, double kPrime) noexcept : modulus (k)
        {
            while (count < maxSteps && k > 1.0e-16)
            {
                k = (k / (1.0 + kPrime)) * (k / (1.0 + kPrime));
                kPrime = std::sqrt ((1.0 - k) * (1.0 + k));
                steps[count++] = k;
            }
        }

        /** cd (u K, k), u in units of the quarter period K. */
        complex_t cd (complex_t u) const noexcept
        {
            complex_t w = std::cos (u * (doublePi / 2.0));

            for (int n = count - 1; n >= 0; --n)
                w = (1.0 + steps[n]) * w / (1.0 + steps[n] * w * w);

            return w;
        }

        /** sn (u K, k) = cd ((1 - u) K, k). */
        complex_t sn (complex_t u) const noexcept { return cd (1.0 - u); }

        /** The u (in units of K) with sn (u K, k) = w. */
        complex_t inverseSn (complex_t w) const noexcept
        {
            double previous = modulus;

            for (int n = 0; n < count; ++n)
            {
                w = w / (1.0 + std::sqrt (1.0 - previous * previous * w * w)) * 2.0 / (1.0 + steps[n]);
                previous = steps[n];
            }

            return 1.0 - std::acos (w) * (2.0 / doublePi);
        }

        double modulus;
        double steps[maxSteps] {};
        int count = 0;
    };
}

double transitionOctaves (double rolloff) noexcept
{
    return std::exp2 (rolloff / 4.0);
}

void AnalogLowPass::design (const AnalogPrototype& prototype, AnalogLayout& layout) noexcept
{
    const int n = prototype.order;
    const int pairs = n / 2;
    const double eps = epsilonForDb (prototype.rippleDb);

    // Selectivity modulus k = pass edge / stop edge; its complement from the transition width
    // directly, which stays accurate for the narrowest transitions.
    const double octaves = transitionOctaves (prototype.rolloff);
    const double k = std::exp2 (-octaves);
    const double kPrime = std::sqrt (-std::expm1 (-2.0 * octaves * doubleLn2));
    const LandenSequence selective (k, kPrime);

    // The degree equation: the discrimination modulus k1 = eps / eps_stop that order n reaches,
    // k1 = k^n prod sn^4 (u_i K, k) with u_i = (2i - 1) / n (summed in logarithms: it can be tiny).
    double logK1 = n * std::log (k);

    for (int i = 1; i <= pairs; ++i)
        logK1 += 4.0 * std::log (std::abs (selective.sn ((2.0 * i - 1.0) / n)));

    const double k1 = std::max (std::exp (logK1), smallestModulus);
    const LandenSequence discrimination (k1, std::sqrt ((1.0 - k1) * (1.0 + k1)));

    // The imaginary shift of the poles from the zeros' line.
    const double v0 = discrimination.inverseSn (complex_t (0.0, 1.0 / eps)).imag() / n;

    layout.reset();

    for (int i = pairs; i >= 1; --i)
    {
        const double u = (2.0 * i - 1.0) / n;
        const double zeta = selective.cd (u).real();
        complex_t pole = complex_t (0.0, 1.0) * selective.cd (complex_t (u, -v0));
        pole = complex_t (-std::abs (pole.real()), std::abs (pole.imag()));
        layout.addPoleZeroConjugatePairs (pole, complex_t (0.0, 1.0 / (k * zeta)));
    }

    if ((n & 1) != 0)
    {
        const complex_t pole = complex_t (0.0, 1.0) * selective.sn (complex_t (0.0, v0));
        layout.add (complex_t (-std::abs (pole.real()), 0.0), infinity());
    }

    // An even order starts at the bottom of its ripple.
    layout.setNormal (analogNormalDC, (n & 1) != 0 ? 1.0 : 1.0 / std::sqrt (1.0 + eps * eps));
}

} // namespace Dsp::Elliptic
