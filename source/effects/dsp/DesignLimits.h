#pragma once

#include "effects/dsp/DspCommon.h"

#include <algorithm>
#include <cmath>

/** The limits every design applies to its native values, so that whatever a slot holds gives
    finite, stable sections. */
namespace Dsp::Limits
{
constexpr double fallbackSampleRate = 44100.0;
constexpr double minFrequencyRatio = 1.0e-5;  // of the sample rate
constexpr double maxFrequencyRatio = 0.499;   // just below Nyquist
constexpr double maxGainDb = 60.0;

inline double positiveOr (double v, double fallback) noexcept
{
    return (std::isfinite (v) && v > 0.0) ? v : fallback;
}

inline double sampleRateOrFallback (double sampleRate) noexcept
{
    return positiveOr (sampleRate, fallbackSampleRate);
}

/** A frequency as a fraction of the sample rate, limited to (0, 0.5); a non-number stands for a
    quarter of the sample rate. */
inline double frequencyRatio (double sampleRate, double frequency) noexcept
{
    const double fs = sampleRateOrFallback (sampleRate);
    const double f = std::isfinite (frequency) ? frequency : fs * 0.25;
    return std::clamp (f / fs, minFrequencyRatio, maxFrequencyRatio);
}

/** v limited to lo .. hi (infinities to the nearer end), a non-number giving the fallback. */
inline double clampOr (double v, double lo, double hi, double fallback) noexcept
{
    return std::isnan (v) ? fallback : std::clamp (v, lo, hi);
}

inline double gainDb (double gainDb) noexcept
{
    return std::isfinite (gainDb) ? std::clamp (gainDb, -maxGainDb, maxGainDb) : 0.0;
}

} // namespace Dsp::Limits
