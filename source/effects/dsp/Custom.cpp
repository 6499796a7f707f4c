#include "effects/dsp/Custom.h"

#include "effects/dsp/DesignLimits.h"

#include <algorithm>
#include <cmath>

namespace Dsp::Custom
{
namespace
{
    constexpr double maxPoleRadius = 0.9999;

    /** Coefficients of |p(e^jw)|^2 = c0 + c1 cos w + c2 cos^2 w for p(z) = x0 + x1 z^-1 + x2 z^-2. */
    struct PowerPolynomial
    {
        PowerPolynomial (double x0, double x1, double x2) noexcept
            : c0 (x0 * x0 + x1 * x1 + x2 * x2 - 2.0 * x0 * x2), c1 (2.0 * x1 * (x0 + x2)), c2 (4.0 * x0 * x2) {}

        double c0, c1, c2;
    };

    /** The largest power gain of a section over all frequencies. It lies at DC, at Nyquist or
        where the derivative of N(c) / D(c) (c = cos w, N and D the power polynomials) vanishes,
        a quadratic in c; near a pole close to the unit circle those roots are inexact, so the
        pole's own angle is a candidate too. Each candidate's gain is the section's response. */
    double peakPowerGain (const Biquad& s, double poleAngle) noexcept
    {
        auto gainAt = [&s] (double w) { return std::norm (s.response (w / (2.0 * doublePi))); };
        double peak = std::max ({ gainAt (0.0), gainAt (doublePi), gainAt (std::abs (poleAngle)) });

        const PowerPolynomial n (s.getB0(), s.getB1(), s.getB2());
        const PowerPolynomial d (1.0, s.getA1(), s.getA2());
        const double qa = n.c2 * d.c1 - n.c1 * d.c2;
        const double qb = 2.0 * (n.c2 * d.c0 - n.c0 * d.c2);
        const double qc = n.c1 * d.c0 - n.c0 * d.c1;

        auto consider = [&] (double c)
        {
            if (std::isfinite (c))
                peak = std::max (peak, gainAt (std::acos (std::clamp (c, -1.0, 1.0))));
        };

        if (qa != 0.0)
        {
            const double disc = qb * qb - 4.0 * qa * qc;

            if (disc >= 0.0)
            {
                consider ((-qb + std::sqrt (disc)) / (2.0 * qa));
                consider ((-qb - std::sqrt (disc)) / (2.0 * qa));
            }
        }
        else if (qb != 0.0)
        {
            consider (-qc / qb);
        }

        return peak;
    }

    void scaleToUnityPeak (Biquad& s, double poleAngle) noexcept
    {
        const double peak = peakPowerGain (s, poleAngle);

        if (peak > 0.0 && std::isfinite (peak))
            s.applyScale (1.0 / std::sqrt (peak));
    }
}

void OnePole::setup (double poleReal, double zeroReal) noexcept
{
    const double pole = Limits::clampOr (poleReal, -maxPoleRadius, maxPoleRadius, 0.0);
    const double zero = Limits::clampOr (zeroReal, -1.0, 1.0, 0.0);
    setNumStages (1);
    stage (0).setPoleZeroPair (PoleZeroPair (complex_t (pole, 0.0), complex_t (zero, 0.0)));
    scaleToUnityPeak (stage (0), pole < 0.0 ? doublePi : 0.0);
}

void TwoPole::setup (double poleRho, double poleTheta, double zeroRho, double zeroTheta) noexcept
{
    const auto pole = std::polar (Limits::clampOr (poleRho, 0.0, maxPoleRadius, 0.0), std::isfinite (poleTheta) ? poleTheta : 0.0);
    const auto zero = std::polar (Limits::clampOr (zeroRho, 0.0, 1.0, 0.0), std::isfinite (zeroTheta) ? zeroTheta : 0.0);
    setNumStages (1);
    stage (0).setPoleZeroPair (PoleZeroPair (pole, zero, std::conj (pole), std::conj (zero)));
    scaleToUnityPeak (stage (0), std::arg (pole));
}

namespace Design
{
    ParamInfo OnePole::getParamInfo (int index)
    {
        switch (index)
        {
            case 0:  return ParamInfo::defaultSampleRateParam();
            case 1:  return ParamInfo::defaultPoleRealParam();
            case 2:  return ParamInfo::defaultZeroRealParam();
            default: return {};
        }
    }

    ParamInfo TwoPole::getParamInfo (int index)
    {
        switch (index)
        {
            case 0:  return ParamInfo::defaultSampleRateParam();
            case 1:  return ParamInfo::defaultPoleRhoParam();
            case 2:  return ParamInfo::defaultPoleThetaParam();
            case 3:  return ParamInfo::defaultZeroRhoParam();
            case 4:  return ParamInfo::defaultZeroThetaParam();
            default: return {};
        }
    }
} // namespace Design

} // namespace Dsp::Custom
