/*
 * Converts parameter values between their native units and a 0..1 control range, and builds the
 * standard parameter descriptions. The mapping chosen at construction decides how toControlValue,
 * toNativeValue and nativeStep read the two range limits, so these three switches have to agree
 * with each other. The pole filter designs also take their fallback values for ripple, stop band
 * and rolloff from the defaults set here.
 */
#include "effects/dsp/ParamInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Dsp
{
// Stores the label and name pointers without copying the text, so the strings must outlive the
// object; the factories below pass literals. With pow2 the limits are exponents while the default
// is still a native value.
ParamInfo::ParamInfo (ParamID idToUse, const char* labelToUse, const char* nameToUse,
                      double rangeStart, double rangeEnd, double defaultNativeValue,
                      Mapping mappingToUse) noexcept
    : id (idToUse), label (labelToUse), name (nameToUse),
      lo (rangeStart), hi (rangeEnd), defaultValue (defaultNativeValue), mapping (mappingToUse)
{
}

double ParamInfo::toControlValue (double nativeValue) const noexcept
{
    // The result is not limited to 0..1. For the cutoff slot (10 to 22040 Hz, log) 2000 Hz gives
    // ln 200 / ln 2204, about 0.688. Values at or below zero have no logarithm and go to 0.
    switch (mapping)
    {
        case Mapping::log:
            return nativeValue > 0.0 ? std::log (nativeValue / lo) / std::log (hi / lo) : 0.0;

        case Mapping::pow2:
            return nativeValue > 0.0 ? (std::log2 (nativeValue) - lo) / (hi - lo) : 0.0;

        case Mapping::integer:
        case Mapping::real:
        default:
            return (nativeValue - lo) / (hi - lo);
    }
}

double ParamInfo::toNativeValue (double controlValue) const noexcept
{
    // Inverse of toControlValue, except that the integer mapping rounds. Control values outside
    // 0..1 extrapolate beyond the range.
    switch (mapping)
    {
        case Mapping::log:     return lo * std::pow (hi / lo, controlValue);
        case Mapping::pow2:    return std::pow (2.0, lo + controlValue * (hi - lo));
        case Mapping::integer: return std::round (lo + controlValue * (hi - lo));
        case Mapping::real:
        default:               return lo + controlValue * (hi - lo);
    }
}

double ParamInfo::nativeStep (double controlStep) const noexcept
{
    // The start of the range cancels out, so a step has the same effect anywhere: 0.125 on the Q
    // slot multiplies by 2^(0.125 x 8) = 2, and 0.125 on the gain slot adds 6 dB.
    switch (mapping)
    {
        case Mapping::log:     return std::pow (hi / lo, controlStep);
        case Mapping::pow2:    return std::exp2 (controlStep * (hi - lo));
        case Mapping::integer:
        case Mapping::real:
        default:               return controlStep * (hi - lo);
    }
}

double ParamInfo::clamp (double nativeValue) const noexcept
{
    // The limits go through the mapping because pow2 stores exponents: -4 and 4 become 0.0625 and
    // 16. Sorting them allows a range given in descending order, as std::clamp needs low <= high.
    const auto a = toNativeValue (0.0);
    const auto b = toNativeValue (1.0);
    const auto low = std::min (a, b), high = std::max (a, b);

    // std::clamp would hand a NaN back unchanged, since its comparisons are all false.
    if (std::isnan (nativeValue))
        return defaultValue;

    return std::clamp (nativeValue, low, high);
}

std::string ParamInfo::toString (double nativeValue) const
{
    char text[64];

    // The format follows the id, not the mapping; ids without a case, such as Q, print a bare
    // number.
    switch (id)
    {
        case idSampleRate:
        case idOrder:
            std::snprintf (text, sizeof (text), "%d", (int) std::lround (nativeValue));
            break;

        case idFrequency:
        case idBandwidthHz:
            std::snprintf (text, sizeof (text), "%.3f Hz", nativeValue);
            break;

        case idGain:
        case idRippleDb:
        case idStopDb:
            std::snprintf (text, sizeof (text), "%.3f dB", nativeValue);
            break;

        default:
            std::snprintf (text, sizeof (text), "%.3f", nativeValue);
            break;
    }

    return text;
}

ParamInfo ParamInfo::defaultSampleRateParam()
{
    return { idSampleRate, "Fs", "Sample Rate", 11025.0, 192000.0, 44100.0, Mapping::integer };
}

ParamInfo ParamInfo::defaultCutoffFrequencyParam()
{
    return { idFrequency, "Fc", "Cutoff Frequency", 10.0, 22040.0, 2000.0, Mapping::log };
}

ParamInfo ParamInfo::defaultCenterFrequencyParam()
{
    return { idFrequency, "Fc", "Center Frequency", 10.0, 22040.0, 2000.0, Mapping::log };
}

ParamInfo ParamInfo::defaultQParam()
{
    // Exponents: Q runs from 1/16 to 16, and the default of 1 sits at control value 0.5.
    return { idQ, "Q", "Resonance", -4.0, 4.0, 1.0, Mapping::pow2 };
}

ParamInfo ParamInfo::defaultBandwidthParam()
{
    return { idBandwidth, "BW", "Bandwidth (Octaves)", -4.0, 4.0, 1.0, Mapping::pow2 };
}

ParamInfo ParamInfo::defaultBandwidthHzParam()
{
    return { idBandwidthHz, "BW", "Bandwidth (Hz)", 10.0, 22040.0, 1720.0, Mapping::log };
}

ParamInfo ParamInfo::defaultGainParam()
{
    return { idGain, "Gain", "Gain", -24.0, 24.0, -6.0, Mapping::real };
}

ParamInfo ParamInfo::defaultSlopeParam()
{
    return { idSlope, "Slope", "Slope", -2.0, 2.0, 1.0, Mapping::pow2 };
}

ParamInfo ParamInfo::defaultOrderParam (int maxOrder)
{
    // The maximum keeps the end of the range from falling below its start when maxOrder is 0 or
    // negative.
    return { idOrder, "Order", "Order", 1.0, (double) std::max (1, maxOrder), 2.0, Mapping::integer };
}

ParamInfo ParamInfo::defaultRippleDbParam()
{
    return { idRippleDb, "Ripple", "Ripple dB", 0.001, 12.0, 0.01, Mapping::real };
}

ParamInfo ParamInfo::defaultStopDbParam()
{
    return { idStopDb, "Stop", "Stopband dB", 3.0, 60.0, 48.0, Mapping::real };
}

ParamInfo ParamInfo::defaultRolloffParam()
{
    // The default of 0 is not the middle of the range: it sits at control value 16 / 20 = 0.8.
    return { idRolloff, "W", "Transition Width", -16.0, 4.0, 0.0, Mapping::real };
}

ParamInfo ParamInfo::defaultPoleRhoParam()
{
    return { idPoleRho, "Pd", "Pole Distance", 0.0, 1.0, 0.5, Mapping::real };
}

ParamInfo ParamInfo::defaultPoleThetaParam()
{
    // The angle is in radians, from DC at 0 to Nyquist at pi; the default is a quarter of the
    // sample rate.
    return { idPoleTheta, "Pa", "Pole Angle", 0.0, doublePi, doublePi / 2.0, Mapping::real };
}

ParamInfo ParamInfo::defaultZeroRhoParam()
{
    return { idZeroRho, "Zd", "Zero Distance", 0.0, 1.0, 0.5, Mapping::real };
}

ParamInfo ParamInfo::defaultZeroThetaParam()
{
    return { idZeroTheta, "Za", "Zero Angle", 0.0, doublePi, doublePi / 2.0, Mapping::real };
}

ParamInfo ParamInfo::defaultPoleRealParam()
{
    return { idPoleReal, "A1", "Pole Real", -1.0, 1.0, 0.25, Mapping::real };
}

ParamInfo ParamInfo::defaultZeroRealParam()
{
    return { idZeroReal, "B1", "Zero Real", -1.0, 1.0, -0.25, Mapping::real };
}

} // namespace Dsp
