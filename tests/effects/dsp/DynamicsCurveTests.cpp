// The dynamics curve's fast log2 and exp2 against the library's, and the block form of the curve
// against the curve taken in dB with the library's logarithm and power, for every mode and knee.

#include <gtest/gtest.h>
#include "effects/dsp/DynamicsCurve.h"

#include <cmath>
#include <vector>

namespace
{
using dynamics::Curve;

TEST (DynamicsCurve, FastLog2AndExp2StayWithinAFewUnitsInTheLastPlace)
{
    double worstLog = 0.0, worstExp = 0.0;

    // The exponents run either side of zero, so x covers about 1e-12 to 1e12, including the
    // stretch around 1 where the logarithm changes sign.
    for (double e = -40.0; e <= 40.0; e += 0.0013)
    {
        const auto x = (float) std::pow (2.0, e);
        // Taken from the rounded float x, not from e, so the rounding of x is not counted as an
        // error of fastLog2.
        const auto exact = std::log2 ((double) x);
        // Relative error where the logarithm exceeds 1 in size, absolute below that: near x = 1
        // the exact value approaches 0 and a purely relative error would blow up.
        worstLog = std::max (worstLog, std::abs (dynamics::fastLog2 (x) - exact) / std::max (1.0, std::abs (exact)));
    }

    for (double y = -120.0; y <= 120.0; y += 0.00097)
    {
        const auto exact = std::exp2 ((double) (float) y);
        worstExp = std::max (worstExp, std::abs (dynamics::fastExp2 ((float) y) - exact) / exact);
    }

    EXPECT_LT (worstLog, 4.0e-7);
    EXPECT_LT (worstExp, 4.0e-7);
    // Exact equality, not a tolerance: an exponent of either zero must give a gain of precisely 1.
    EXPECT_EQ (dynamics::fastExp2 (0.0f), 1.0f);
    EXPECT_EQ (dynamics::fastExp2 (-0.0f), 1.0f);
    // Far below the range the result stops at 2^-126, the smallest normal float, instead of
    // reaching zero or a denormal.
    EXPECT_EQ (dynamics::fastExp2 (-1000.0f), std::exp2 (-126.0f));
}

TEST (DynamicsCurve, BlockGainsMatchTheCurveInDecibels)
{
    std::vector<float> levels;

    // Rounding builds up in db over the steps, which does no harm: the expected gain is worked out
    // from the stored level, not from db.
    for (float db = -230.0f; db <= 30.0f; db += 0.01f)
        levels.push_back (std::pow (10.0f, db / 20.0f));

    // Zero and a negative level have no logarithm; both are expected to act as floorDb.
    levels.push_back (0.0f);
    levels.push_back (-0.5f);

    std::vector<float> gains (levels.size());

    // Modes 0 to 3 have a curve; 4 lies outside them and must leave the gain at 1.
    for (int mode = 0; mode < 5; ++mode)
    {
        for (const auto knee : { 0.0f, 0.3f, 1.0f })
        {
            for (const auto ratio : { 0.0f, 0.5f, 1.0f })
            {
                SCOPED_TRACE ("mode " + std::to_string (mode) + ", knee " + std::to_string (knee) + ", ratio " + std::to_string (ratio));
                const auto curve = Curve::make (mode, -24.0f, ratio, knee);
                curve.gainsFor (levels.data(), gains.data(), (int) levels.size());

                double worst = 0.0;

                for (size_t i = 0; i < levels.size(); ++i)
                {
                    const auto level = levels[i];
                    const auto levelDb = level > 0.0f ? std::max (dynamics::floorDb, 20.0f * std::log10 (level)) : dynamics::floorDb;
                    const auto change = mode < 4 ? curve.changeAt (levelDb) : 0.0f;
                    // A positive change lowers the level: 6 dB gives 10^-0.3, about 0.501, and -6
                    // dB about 1.995. From silencingChangeDb upwards the gain is expected to be 0.
                    const auto expected = change < dynamics::silencingChangeDb ? std::pow (10.0, -change / 20.0) : 0.0;

                    if (expected == 1.0 && knee == 0.0f)   // a hard knee leaves the signal exactly alone
                        ASSERT_EQ (gains[i], 1.0f) << "level " << level;
                    else if (expected == 0.0 || gains[i] == 0.0f)   // silenced, or just at the edge
                        ASSERT_LE (std::max ((double) gains[i], expected), 1.0001e-5) << "level " << level;
                    else
                        worst = std::max (worst, std::abs (gains[i] - expected) / expected);
                }

                // 1e-5 of the gain is -100 dB.
                EXPECT_LT (worst, 1.0e-5);
            }
        }
    }
}

TEST (DynamicsCurve, BlocksOnTheRestingSideOfTheKneeKeepTheirGainAtOne)
{
    // Threshold -24 dB, knee 12 dB either side: downward compression and upward expansion rest
    // under -35.9 dB, upward compression and downward expansion over -12.1 dB.
    std::vector<float> quiet, loud, gains (200);

    for (int i = 0; i < 200; ++i)
    {
        // Quiet levels fall from -36 to -75.8 dB; loud ones rise from -12 to -2.05 dB.
        quiet.push_back (std::pow (10.0f, (-36.0f - 0.2f * (float) i) / 20.0f));
        loud.push_back (std::pow (10.0f, (-12.0f + 0.05f * (float) i) / 20.0f));
    }

    // A zero level in the block must not disturb the unit gains.
    quiet.back() = 0.0f;

    for (int mode = 0; mode < 4; ++mode)
    {
        SCOPED_TRACE ("mode " + std::to_string (mode));
        const auto curve = Curve::make (mode, -24.0f, 1.0f, 0.5f);
        const bool actsAbove = mode == Curve::downwardCompression || mode == Curve::upwardExpansion;
        curve.gainsFor (actsAbove ? quiet.data() : loud.data(), gains.data(), 200);

        for (auto g : gains)
            ASSERT_EQ (g, 1.0f);

        // One sample past the knee's edge changes the gain.
        auto block = actsAbove ? quiet : loud;
        // The threshold itself, in the middle of the knee. The block is a copy, so the next modes
        // still get the untouched levels.
        block[100] = std::pow (10.0f, -24.0f / 20.0f);
        curve.gainsFor (block.data(), gains.data(), 200);
        EXPECT_NE (gains[100], 1.0f);
        // The neighbour keeps exactly 1, so one active sample must not alter the resting ones
        // around it.
        EXPECT_EQ (gains[99], 1.0f);
    }
}

TEST (DynamicsCurve, ModesActOnTheirSideOfTheThreshold)
{
    struct Case { int mode; float levelDb, expectedDb; };
    const Case cases[] = {
        { Curve::downwardCompression, -10.0f,  5.0f }, { Curve::downwardCompression, -30.0f, 0.0f },
        { Curve::upwardCompression,   -30.0f, -5.0f }, { Curve::upwardCompression,   -10.0f, 0.0f },
        { Curve::downwardExpansion,   -30.0f,  5.0f }, { Curve::downwardExpansion,   -10.0f, 0.0f },
        { Curve::upwardExpansion,     -10.0f, -5.0f }, { Curve::upwardExpansion,     -30.0f, 0.0f },
        { 9,                          -10.0f,  0.0f },
    };

    // With a hard knee and ratio 0.5, half the distance to the threshold is the change: -10 dB is
    // 10 dB over -20 dB, giving 5 dB of reduction, or -5 dB (a boost) for upward expansion. The
    // unknown mode 9 gives 0.
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (Curve::make (c.mode, -20.0f, 0.5f, 0.0f).changeAt (c.levelDb), c.expectedDb) << "mode " << c.mode;
}
} // namespace
