#pragma once

#include "effects/dsp/DspCommon.h"

#include <string>

namespace Dsp
{
/** Describes one parameter slot of a design: its id, short label ("Fc", "Q", "BW", ...), long
    name, default native value and the conversion between the native value and a 0..1 control
    value. */
class ParamInfo
{
public:
    /** How the control range 0..1 maps onto the native range. */
    enum class Mapping
    {
        integer, // native = round (lo + c * (hi - lo))
        real,    // native = lo + c * (hi - lo)
        log,     // native = lo * (hi / lo)^c
        pow2     // native = 2^(lo + c * (hi - lo)), lo and hi are exponents
    };

    ParamInfo() = default;

    ParamInfo (ParamID id, const char* label, const char* name,
               double lo, double hi, double defaultNativeValue, Mapping mapping) noexcept;

    ParamID getId() const noexcept { return id; }
    const char* getLabel() const noexcept { return label; }
    const char* getName() const noexcept { return name; }
    double getDefaultValue() const noexcept { return defaultValue; }

    /** The range limits as given: native limits for integer/real/log mappings, exponents for pow2. */
    double getRangeStart() const noexcept { return lo; }
    double getRangeEnd() const noexcept { return hi; }
    Mapping getMapping() const noexcept { return mapping; }

    double toControlValue (double nativeValue) const noexcept;
    double toNativeValue (double controlValue) const noexcept;

    /** Whether equal control steps multiply the native value by the same factor (log and pow2
        mappings) or add the same amount to it (real mapping): see nativeStep. The integer
        mapping's rounding gives no even steps. */
    bool hasEvenSteps() const noexcept { return mapping != Mapping::integer; }
    bool stepsMultiply() const noexcept { return mapping == Mapping::log || mapping == Mapping::pow2; }

    /** What a control step does to the native value: the factor it multiplies it by (log, pow2)
        or the amount it adds (real). */
    double nativeStep (double controlStep) const noexcept;

    /** Limits a native value to what control values 0..1 reach. */
    double clamp (double nativeValue) const noexcept;

    /** A short display text of a native value, with its unit. */
    std::string toString (double nativeValue) const;

    // The standard slots of the kit.
    static ParamInfo defaultSampleRateParam();
    static ParamInfo defaultCutoffFrequencyParam();
    static ParamInfo defaultCenterFrequencyParam();
    static ParamInfo defaultQParam();
    static ParamInfo defaultBandwidthParam();
    static ParamInfo defaultBandwidthHzParam();
    static ParamInfo defaultGainParam();
    static ParamInfo defaultSlopeParam();
    static ParamInfo defaultOrderParam (int maxOrder);
    static ParamInfo defaultRippleDbParam();
    static ParamInfo defaultStopDbParam();
    static ParamInfo defaultRolloffParam();
    static ParamInfo defaultPoleRhoParam();
    static ParamInfo defaultPoleThetaParam();
    static ParamInfo defaultZeroRhoParam();
    static ParamInfo defaultZeroThetaParam();
    static ParamInfo defaultPoleRealParam();
    static ParamInfo defaultZeroRealParam();

private:
    ParamID id = idSampleRate;
    const char* label = "";
    const char* name = "";
    double lo = 0.0, hi = 1.0, defaultValue = 0.0;
    Mapping mapping = Mapping::real;
};

} // namespace Dsp
