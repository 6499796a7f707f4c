#pragma once

#include <algorithm>
#include <cmath>
#include <complex>

namespace Dsp
{
using complex_ld = std::complex<long double>;

/** Finds the roots of a polynomial of the given degree by the Aberth-Ehrlich iteration, which
    converges to all roots at once from distinct starting points. newtonStep (z) gives f(z) / f'(z);
    roots holds the starting points on entry and the roots on return. The iteration ends when the
    corrections stop shrinking: the roots are then as exact as the evaluation of f allows (which
    for ill-conditioned polynomials is less than long double's precision). Returns false when
    that did not happen within maxIterations. Allocates nothing. */
template <class NewtonStep>
bool findPolynomialRoots (int degree, complex_ld* roots, NewtonStep&& newtonStep, int maxIterations = 500)
{
    constexpr int patience = 6; // iterations without a smaller correction before the roots count as settled
    constexpr long double settlingCorrection = 1.0e-6L; // below it the iteration is in its final, local phase
    long double smallestCorrection = HUGE_VALL;
    int sinceSmallest = 0;

    for (int iteration = 0; iteration < maxIterations; ++iteration)
    {
        long double largestCorrection = 0.0L;

        for (int i = 0; i < degree; ++i)
        {
            const complex_ld ratio = newtonStep (roots[i]);
            complex_ld repulsion = 0.0L;

            for (int j = 0; j < degree; ++j)
                if (j != i)
                    repulsion += 1.0L / (roots[i] - roots[j]);

            const complex_ld correction = ratio / (1.0L - ratio * repulsion);

            if (! std::isfinite (correction.real()) || ! std::isfinite (correction.imag()))
                return false;

            roots[i] -= correction;
            largestCorrection = std::max (largestCorrection, std::abs (correction) / std::max (1.0L, std::abs (roots[i])));
        }

        if (largestCorrection == 0.0L)
            return true;

        if (largestCorrection < smallestCorrection * 0.5L)
        {
            smallestCorrection = largestCorrection;
            sinceSmallest = 0;
        }
        else if (largestCorrection < settlingCorrection && ++sinceSmallest >= patience)
        {
            return true;
        }
    }

    return false;
}

} // namespace Dsp
