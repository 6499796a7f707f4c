#pragma once

// The transfer curve of a feed-forward dynamics stage (compression or expansion, downward or
// upward, with a soft knee) and the block form that turns detector envelopes into linear gains.
// The block form works in the log2 domain with branch-free approximations of log2 and exp2 that
// stay within a few units in the last place of a float, so the compiler can run it four or eight
// samples at a time.

#include "core/dsp/BlockMath.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace dynamics
{
/** The lowest level the curve sees, in dB (silence and anything below). */
constexpr float floorDb = -200.0f;

/** A gain change of this many dB or more silences the signal. */
constexpr float silencingChangeDb = 100.0f;

using blockmath::select;

/** log2 of a positive, finite, normal float (a few units in the last place). No calls, no
    branches. */
inline float fastLog2 (float x) noexcept
{
    std::int32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));

    // Exponent and mantissa with the mantissa in [sqrt (1/2), sqrt (2)), where the series below
    // converges fastest.
    constexpr std::int32_t sqrtHalfBits = 0x3f3504f3;
    const auto exponent = (bits - sqrtHalfBits) >> 23;
    const std::int32_t mantissaBits = bits - exponent * (1 << 23);
    float m;
    std::memcpy (&m, &mantissaBits, sizeof (m));

    // log2 (m) = 2 / ln 2 x atanh (t), t = (m - 1) / (m + 1), |t| <= 0.1716
    const auto t = (m - 1.0f) / (m + 1.0f);
    const auto t2 = t * t;
    const auto series = t * (2.8853900818f + t2 * (0.9617966939f + t2 * (0.5770780164f + t2 * (0.4121985831f + t2 * 0.3205988980f))));

    return (float) exponent + series;
}

/** 2 to the power y, for y in [-126, 126] (clamped to it); within a few units in the last
    place, and exactly 1 at 0. No calls, no branches. */
inline float fastExp2 (float y) noexcept
{
    y = select (y < -126.0f, -126.0f, select (y > 126.0f, 126.0f, y));

    auto whole = (std::int32_t) y;           // towards zero
    whole -= (float) whole > y ? 1 : 0;      // floor
    const auto f = y - (float) whole;        // [0, 1)

    // Taylor series of 2^f = e^(f ln 2) to the ninth power (error below 1e-8 on [0, 1)).
    const auto p = 1.0f + f * (0.6931471806f + f * (0.2402265070f + f * (0.0555041087f + f * (0.0096181291f
                   + f * (0.0013333558f + f * (0.0001540353f + f * (0.0000152527f + f * (0.0000013215f + f * 0.0000001018f))))))));

    const std::int32_t scaleBits = (whole + 127) * (1 << 23);
    float scale;
    std::memcpy (&scale, &scaleBits, sizeof (scale));
    return p * scale;
}

/** A transfer curve: the gain change in dB (positive attenuates, negative boosts) at a detector
    level in dB. */
struct Curve
{
    enum Mode
    {
        downwardCompression = 0,
        upwardCompression = 1,
        downwardExpansion = 2,
        upwardExpansion = 3
    };

    float threshold = 0.0f;
    float slope = 0.0f;          // change per dB past the threshold, signed
    float side = 0.0f;           // 1: the curve acts above the threshold, -1: below, 0: nowhere
    bool neutral = true;         // an unknown mode: the curve changes nothing
    float kneeWidth = 0.0f;      // dB either side of the threshold; 0 = hard knee
    float kneeLow = 0.0f, kneeP0 = 0.0f, kneeP2 = 0.0f;
    float restBelow = 0.0f;      // linear levels under this one leave the gain at exactly 1
    float restAbove = 0.0f;      // linear levels over this one (when above 0) too

    /** The curve of a mode at a threshold (dB), ratio (0..1) and knee (0..1). */
    static Curve make (int mode, float threshold, float ratioAmount, float kneeAmount) noexcept
    {
        Curve c;
        c.threshold = threshold;
        c.neutral = mode < downwardCompression || mode > upwardExpansion;
        c.side = c.neutral ? 0.0f : (mode == downwardCompression || mode == upwardExpansion ? 1.0f : -1.0f);
        c.slope = c.neutral ? 0.0f : (mode == downwardCompression || mode == upwardCompression ? ratioAmount : -ratioAmount);

        if (kneeAmount != 0.0f)
        {
            // Quadratic Bezier through the hard curve's values one knee width either side of the
            // threshold, with the threshold itself as control point (in the output-level plane).
            c.kneeWidth = 24.0f * kneeAmount;
            c.kneeLow = threshold - c.kneeWidth;
            const auto high = threshold + c.kneeWidth;
            c.kneeP0 = c.kneeLow + c.hard (c.kneeLow);
            c.kneeP2 = high + c.hard (high);
        }

        // Where the curve changes nothing: outside the knee on the side it does not act on. The
        // margin of 1e-3 dB covers the block form's approximations many times over.
        const auto restDistance = kneeAmount != 0.0f ? (c.kneeWidth - 0.1f > 0.0f ? c.kneeWidth - 0.1f : 0.0f) : 0.0f;

        if (c.side > 0.0f)
            c.restBelow = std::pow (10.0f, (threshold - restDistance - 0.001f) / 20.0f);
        else if (c.side < 0.0f)
            c.restAbove = std::pow (10.0f, (threshold + restDistance + 0.001f) / 20.0f);

        return c;
    }

    /** The curve without its knee. */
    float hard (float levelDb) const noexcept
    {
        const auto distance = levelDb - threshold;
        return select (distance * side > 0.0f, distance * slope, 0.0f);
    }

    /** The gain change in dB at a level in dB. */
    float changeAt (float levelDb) const noexcept
    {
        const auto distance = levelDb - threshold;
        const bool inKnee = kneeWidth - 0.1f > std::abs (distance);

        const auto dRaw = (levelDb - kneeLow) / (2.0f * kneeWidth);
        const auto d = select (dRaw < 0.0f, 0.0f, select (dRaw > 1.0f, 1.0f, dRaw));
        const auto knee = (1.0f - d) * (1.0f - d) * kneeP0 + 2.0f * d * (1.0f - d) * threshold + d * d * kneeP2 - levelDb;

        return select (inKnee, knee, hard (levelDb));   // never in a knee of width 0
    }

    /** Linear gains for a block of linear detector levels (envelopes), in place or not. Runs
        eight samples at a time where the processor has the instructions for it (the same
        operations, so the same gains). */
    void gainsFor (const float* levels, float* gains, int numSamples) const noexcept;
};
} // namespace dynamics
