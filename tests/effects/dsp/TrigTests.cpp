// The sine and cosine the coefficient designs use instead of library calls.

#include "effects/dsp/Trig.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (SinCosOfAngle, MatchesTheLibraryAcrossTheDesignRange)
{
    // Angles of a design run from just above 0 to just below pi; the worst error near pi, where
    // the series of the half angle converge slowest.
    constexpr double pi = 3.14159265358979323846;
    constexpr int steps = 100000;
    double worst = 0.0;

    for (int i = 0; i <= steps; ++i)
    {
        const double w = pi * i / steps;
        const auto sc = Dsp::sinCosOfAngle (w);
        worst = std::max ({ worst, std::abs (sc.sin - std::sin (w)), std::abs (sc.cos - std::cos (w)) });
    }

    EXPECT_LT (worst, 1.0e-13);

    // Tiny angles keep their relative accuracy (low cutoffs at high sample rates).
    for (double w : { 1.0e-7, 1.0e-5, 1.0e-3 })
    {
        const auto sc = Dsp::sinCosOfAngle (w);
        EXPECT_NEAR (sc.sin / std::sin (w), 1.0, 1.0e-14) << w;
        EXPECT_NEAR (1.0 - sc.cos, 1.0 - std::cos (w), 4.0e-16) << w;
    }
}
