#pragma once

#include "effects/dsp/PoleFilter.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Dsp
{
/** The poles of an all-pole prototype for every order up to MaxOrder, found once (root finding
    is too slow to repeat on every order change of a running filter): for each order its
    order / 2 poles with positive imaginary parts in order of rising Q, then the real pole of an
    odd order. */
template <int MaxOrder>
struct PrototypeTable
{
    std::array<std::array<complex_t, (MaxOrder + 1) / 2>, MaxOrder + 1> poles {};

    /** Fills the layout with the poles of an order (zeros at infinity), normalised to unity
        gain at DC. */
    void fill (int order, AnalogLayout& layout) const noexcept
    {
        const auto& p = poles[(size_t) order];
        layout.reset();

        for (int k = 0; k < order / 2; ++k)
            layout.addPoleZeroConjugatePairs (p[(size_t) k], infinity());

        if ((order & 1) != 0)
            layout.add (p[(size_t) (order / 2)], infinity());

        layout.setNormal (analogNormalDC, 1.0);
    }

    /** Stores the roots of an order (all of them, conjugates included) in table form. */
    template <class Complex>
    void store (int order, const Complex* roots) noexcept
    {
        auto& p = poles[(size_t) order];
        int pairs = 0;
        double realPole = 0.0, smallestImag = HUGE_VAL;

        for (int i = 0; i < order; ++i)
        {
            const complex_t r ((double) roots[i].real(), (double) roots[i].imag());

            if (std::abs (r.imag()) < smallestImag)
            {
                smallestImag = std::abs (r.imag());
                realPole = r.real();
            }

            if (r.imag() > 1.0e-12 * std::abs (r) && pairs < order / 2)
                p[(size_t) pairs++] = complex_t (-std::abs (r.real()), r.imag());
        }

        if ((order & 1) != 0)
            p[(size_t) (order / 2)] = complex_t (-std::abs (realPole), 0.0);

        // Q = |p| / (2 |Re p|) rises as |Re p| / |p| falls.
        std::sort (p.begin(), p.begin() + pairs, [] (complex_t a, complex_t b)
                   { return std::abs (a.real()) / std::abs (a) > std::abs (b.real()) / std::abs (b); });
    }
};

} // namespace Dsp
