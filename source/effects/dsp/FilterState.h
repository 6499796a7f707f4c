#pragma once

#include "effects/dsp/Biquad.h"

#include <cmath>

namespace Dsp
{
/** Recursive state values this small are set to zero, so a decaying tail ends in true silence
    instead of running on in denormals. Both values of a pair are cleared together, and only
    when both are this small: clearing one alone would feed a small error back into the
    recursion on every sample, which a low, resonant section amplifies into a lasting hum. */
constexpr double stateFlushThreshold = 1e-8;

inline void flushTinyPair (double& v1, double& v2) noexcept
{
    if (std::abs (v1) <= stateFlushThreshold && std::abs (v2) <= stateFlushThreshold)
        v1 = v2 = 0.0;
}

/** State values beyond this have run away: 160 dB above full scale, where no signal through a
    stable design goes. Only non-numbers, overflows, or the ringing that sweeping the sharpest
    resonances of a high order direct form across the whole spectrum within a glide can pump up,
    get there; a state that does starts again from silence. */
constexpr double runawayStateLevel = 1.0e8;

/** Whether every value is a number within the runaway level (the signal values of a section:
    its inputs and outputs). */
inline bool allSound (double a, double b, double c = 0.0, double d = 0.0) noexcept
{
    // Written so that a non-number fails each comparison, and without branches: it runs after
    // every stretch of a glide.
    return (std::abs (a) <= runawayStateLevel) & (std::abs (b) <= runawayStateLevel)
         & (std::abs (c) <= runawayStateLevel) & (std::abs (d) <= runawayStateLevel);
}

/** Direct form I: two input and two output history values per section. Robust against
    coefficient changes while running, which makes it the state for swept filters. */
class DirectFormI
{
public:
    void reset() noexcept { x1 = x2 = y1 = y2 = 0.0; }
    bool isSound() const noexcept { return allSound (x1, x2, y1, y2); }
    bool operator== (const DirectFormI& o) const noexcept { return x1 == o.x1 && x2 == o.x2 && y1 == o.y1 && y2 == o.y2; }

    double process (double in, const Biquad& s) noexcept
    {
        // The last output enters last: the recursion from one sample to the next is then one
        // multiply and one subtraction long.
        return advance (in, older (in, s) - s.getA1() * y1);
    }

    /** The same step with the last output's term as one fused multiply-add (rounded once), for
        code built for processors that have it (see FusedRuns.h): the recursion is then a
        single instruction long. */
    double processFused (double in, const Biquad& s) noexcept
    {
        return advance (in, std::fma (-s.getA1(), y1, older (in, s)));
    }

private:
    /** Every term of the output but the last output's. */
    double older (double in, const Biquad& s) const noexcept
    {
        return s.getB0() * in + s.getB1() * x1 + s.getB2() * x2 - s.getA2() * y2;
    }

    double advance (double in, double out) noexcept
    {
        x2 = x1;
        x1 = in;
        y2 = y1;
        y1 = out;
        flushTinyPair (y1, y2);
        return out;
    }

    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
};

/** Direct form II: two history values per section. */
class DirectFormII
{
public:
    void reset() noexcept { v1 = v2 = 0.0; }
    // The inner values run to 1 / (1 + a1 + a2) times the input, which for poles close to DC is
    // huge without anything being wrong: only non-numbers count as unsound here.
    bool isSound() const noexcept { return std::isfinite (v1 + v2); }
    bool operator== (const DirectFormII& o) const noexcept { return v1 == o.v1 && v2 == o.v2; }

    double process (double in, const Biquad& s) noexcept
    {
        const double w = in - s.getA2() * v2 - s.getA1() * v1; // the newest value enters last
        const double out = s.getB0() * w + s.getB1() * v1 + s.getB2() * v2;
        v2 = v1;
        v1 = w;
        flushTinyPair (v1, v2);
        return out;
    }

private:
    double v1 = 0.0, v2 = 0.0;
};

} // namespace Dsp
