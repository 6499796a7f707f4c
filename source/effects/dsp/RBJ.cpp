/*
 * Turns musical filter settings into the six coefficients of one biquad. Each setup limits its
 * frequency to an angle, takes the sine and cosine once, derives an alpha term (the damping) from
 * Q, bandwidth or shelf slope, and hands over the denominator a0, a1, a2 followed by the numerator
 * b0, b1, b2. The limiting sits in the small helpers at the top, so the formulas themselves hold
 * no checks and rely on them. The Design functions at the end compute nothing; they only describe
 * the parameter slots.
 */
#include "effects/dsp/RBJ.h"

#include "effects/dsp/DesignLimits.h"
#include "effects/dsp/Trig.h"

#include <algorithm>
#include <cmath>

namespace Dsp::RBJ
{
namespace
{
    // Limits that keep every section finite and stable whatever the slots hold.
    constexpr double minQ = 1.0e-3;
    constexpr double minBandwidth = 1.0e-3, maxBandwidth = 32.0; // octaves
    // sinh (20) is about 2.4e8, large but far from overflow. The bound matters near Nyquist, where
    // w0 / sin w0 grows without limit.
    constexpr double maxSinhArgument = 20.0;
    constexpr double minShelfTerm = 0.01;         // keeps a shelf's Q at 10 or below

    using Limits::positiveOr;

    /** Angular frequency in radians per sample, limited to (0, pi). */
    double omega (double sampleRate, double frequency) noexcept
    {
        // The angle must stay strictly inside the range because bandwidthAlpha divides by its
        // sine. A ratio of 0.25 gives pi / 2.
        return 2.0 * doublePi * Limits::frequencyRatio (sampleRate, frequency);
    }

    double limitQ (double q) noexcept
    {
        // The floor keeps 0.5 / Q in the callers at 500 or below, so alpha stays finite.
        return std::max (positiveOr (q, 0.7071067811865476), minQ);
    }

    /** The cookbook's alpha for a bandwidth in octaves (digital, with the w0 / sin w0 correction). */
    double bandwidthAlpha (double w0, double sn, double bandWidthOctaves) noexcept
    {
        const double bw = std::clamp (positiveOr (bandWidthOctaves, 1.0), minBandwidth, maxBandwidth);
        // One octave at w0 = pi / 2 (sine 1) gives an argument of about 0.544 and an alpha of
        // about 0.572.
        const double arg = std::min (doubleLn2 / 2.0 * bw * w0 / sn, maxSinhArgument);
        return sn * std::sinh (arg);
    }

    /** The cookbook's alpha for a shelf slope, limited so the square root stays real. */
    double shelfAlpha (double sn, double a, double shelfSlope) noexcept
    {
        const double s = positiveOr (shelfSlope, 1.0);
        // A slope of 1 cancels the gain part and leaves 2, which is a Q of 0.707 at any gain.
        // Steeper slopes can turn the sum negative: a = 4 with slope 2 gives 4.25 * -0.5 + 2 =
        // -0.125, which is raised to 0.01 before the square root.
        const double term = std::max ((a + 1.0 / a) * (1.0 / s - 1.0) + 2.0, minShelfTerm);
        return sn / 2.0 * std::sqrt (term);
    }
}

void LowPass::setup (double sampleRate, double cutoffFrequency, double q) noexcept
{
    const auto sc = sinCosOfAngle (omega (sampleRate, cutoffFrequency));
    const double cs = sc.cos;
    // This is sin w0 / (2 Q). It stays above zero, so a2 is smaller in size than a0 and the poles
    // lie inside the unit circle.
    const double al = sc.sin * (0.5 / limitQ (q));

    // At DC both coefficient sums are 2 - 2 cos w0, so the gain is 1; at Nyquist the numerator
    // cancels to 0. With w0 = pi / 2 and Q = 0.5, alpha is 1 and the section is a = 2, 0, 0 and b
    // = 0.5, 1, 0.5.
    setCoefficients (1.0 + al, -2.0 * cs, 1.0 - al,
                     (1.0 - cs) / 2.0, 1.0 - cs, (1.0 - cs) / 2.0);
}

void HighPass::setup (double sampleRate, double cutoffFrequency, double q) noexcept
{
    const auto sc = sinCosOfAngle (omega (sampleRate, cutoffFrequency));
    const double cs = sc.cos;
    const double al = sc.sin * (0.5 / limitQ (q));

    // Mirrors the low pass: the numerator sums to 0 at DC, and the gain at Nyquist is 1.
    setCoefficients (1.0 + al, -2.0 * cs, 1.0 - al,
                     (1.0 + cs) / 2.0, -(1.0 + cs), (1.0 + cs) / 2.0);
}

void BandPass1::setup (double sampleRate, double centerFrequency, double bandWidthOctaves) noexcept
{
    const double w0 = omega (sampleRate, centerFrequency);
    const auto sc = sinCosOfAngle (w0);
    const double cs = sc.cos;
    const double sn = sc.sin;
    const double al = bandwidthAlpha (w0, sn, bandWidthOctaves);

    // Equal and opposite outer terms put zeros at DC and Nyquist. The gain at the centre is (sn /
    // 2) / al, about 0.875 for one octave at w0 = pi / 2.
    setCoefficients (1.0 + al, -2.0 * cs, 1.0 - al,
                     sn / 2.0, 0.0, -sn / 2.0);
}

void BandPass2::setup (double sampleRate, double centerFrequency, double bandWidthOctaves) noexcept
{
    const double w0 = omega (sampleRate, centerFrequency);
    const auto sc = sinCosOfAngle (w0);
    const double cs = sc.cos;
    const double al = bandwidthAlpha (w0, sc.sin, bandWidthOctaves);

    // The denominator is 1 - 2 cos w0 z^-1 + z^-2 plus al (1 - z^-2). The first part vanishes at
    // the centre, leaving exactly this numerator, hence a gain of 1 there.
    setCoefficients (1.0 + al, -2.0 * cs, 1.0 - al,
                     al, 0.0, -al);
}

void BandStop::setup (double sampleRate, double centerFrequency, double bandWidthOctaves) noexcept
{
    const double w0 = omega (sampleRate, centerFrequency);
    const auto sc = sinCosOfAngle (w0);
    const double cs = sc.cos;
    const double al = bandwidthAlpha (w0, sc.sin, bandWidthOctaves);

    // The numerator is the denominator without its alpha terms, so its zeros sit on the unit
    // circle at the centre frequency. Gain at DC and Nyquist is 1.
    setCoefficients (1.0 + al, -2.0 * cs, 1.0 - al,
                     1.0, -2.0 * cs, 1.0);
}

void LowShelf::setup (double sampleRate, double cutoffFrequency, double gainDb, double shelfSlope) noexcept
{
    // Dividing by 40 rather than 20 makes a the square root of the linear gain; the coefficients
    // bring it in twice. At 12 dB, a is about 1.995 and the gain at DC is a * a, about 3.98.
    const double a = std::pow (10.0, Limits::gainDb (gainDb) / 40.0);
    const auto sc = sinCosOfAngle (omega (sampleRate, cutoffFrequency));
    const double cs = sc.cos;
    // sq enters the outer coefficients with opposite signs and cancels from the sums at DC and
    // Nyquist, so the slope shapes only the transition, not the gain at either end.
    const double sq = 2.0 * std::sqrt (a) * shelfAlpha (sc.sin, a, shelfSlope);

    setCoefficients ((a + 1.0) + (a - 1.0) * cs + sq,
                     -2.0 * ((a - 1.0) + (a + 1.0) * cs),
                     (a + 1.0) + (a - 1.0) * cs - sq,
                     a * ((a + 1.0) - (a - 1.0) * cs + sq),
                     2.0 * a * ((a - 1.0) - (a + 1.0) * cs),
                     a * ((a + 1.0) - (a - 1.0) * cs - sq));
}

void HighShelf::setup (double sampleRate, double cutoffFrequency, double gainDb, double shelfSlope) noexcept
{
    const double a = std::pow (10.0, Limits::gainDb (gainDb) / 40.0);
    const auto sc = sinCosOfAngle (omega (sampleRate, cutoffFrequency));
    const double cs = sc.cos;
    const double sq = 2.0 * std::sqrt (a) * shelfAlpha (sc.sin, a, shelfSlope);

    // These are the low shelf's formulas with the sign of the cosine turned, along with those of
    // a1 and b1. That swaps the ends: gain 1 at DC and a * a at Nyquist.
    setCoefficients ((a + 1.0) - (a - 1.0) * cs + sq,
                     2.0 * ((a - 1.0) - (a + 1.0) * cs),
                     (a + 1.0) - (a - 1.0) * cs - sq,
                     a * ((a + 1.0) + (a - 1.0) * cs + sq),
                     -2.0 * a * ((a - 1.0) + (a + 1.0) * cs),
                     a * ((a + 1.0) + (a - 1.0) * cs - sq));
}

void BandShelf::setup (double sampleRate, double centerFrequency, double gainDb, double bandWidthOctaves) noexcept
{
    const double a = std::pow (10.0, Limits::gainDb (gainDb) / 40.0);
    const double w0 = omega (sampleRate, centerFrequency);
    const auto sc = sinCosOfAngle (w0);
    const double cs = sc.cos;
    const double al = bandwidthAlpha (w0, sc.sin, bandWidthOctaves);

    // At the centre only the alpha terms remain, giving (al * a) / (al / a) = a * a. Negating
    // gainDb turns a into 1 / a and swaps numerator and denominator, so a cut exactly undoes a
    // boost of the same bandwidth.
    setCoefficients (1.0 + al / a, -2.0 * cs, 1.0 - al / a,
                     1.0 + al * a, -2.0 * cs, 1.0 - al * a);
}

void AllPass::setup (double sampleRate, double phaseFrequency, double q) noexcept
{
    const auto sc = sinCosOfAngle (omega (sampleRate, phaseFrequency));
    const double cs = sc.cos;
    const double al = sc.sin * (0.5 / limitQ (q));

    // The numerator is the denominator in reverse order, which fixes the magnitude at 1 for every
    // frequency. Only the phase moves, reaching half a turn at phaseFrequency.
    setCoefficients (1.0 + al, -2.0 * cs, 1.0 - al,
                     1.0 - al, -2.0 * cs, 1.0 + al);
}

namespace Design
{
    namespace
    {
        /** Slots of a design whose slot 1 is a cutoff (or centre) frequency. */
        ParamInfo slotInfo (int index, bool centre, ParamInfo (*slot2)(), ParamInfo (*slot3)())
        {
            // A null slot2 or slot3 means the design has no such slot; that case and any index
            // outside 0 to 3 end in the default ParamInfo below.
            switch (index)
            {
                case 0: return ParamInfo::defaultSampleRateParam();
                case 1: return centre ? ParamInfo::defaultCenterFrequencyParam()
                                      : ParamInfo::defaultCutoffFrequencyParam();
                case 2: if (slot2 != nullptr) return slot2(); break;
                case 3: if (slot3 != nullptr) return slot3(); break;
                default: break;
            }

            return {};
        }
    }

    ParamInfo LowPass::getParamInfo (int i)   { return slotInfo (i, false, &ParamInfo::defaultQParam, nullptr); }
    ParamInfo HighPass::getParamInfo (int i)  { return slotInfo (i, false, &ParamInfo::defaultQParam, nullptr); }
    ParamInfo BandPass1::getParamInfo (int i) { return slotInfo (i, true, &ParamInfo::defaultBandwidthParam, nullptr); }
    ParamInfo BandPass2::getParamInfo (int i) { return slotInfo (i, true, &ParamInfo::defaultBandwidthParam, nullptr); }
    ParamInfo BandStop::getParamInfo (int i)  { return slotInfo (i, true, &ParamInfo::defaultBandwidthParam, nullptr); }
    // The slot order here must match the argument order in setParams: gain is slot 2 and slope is
    // slot 3.
    ParamInfo LowShelf::getParamInfo (int i)  { return slotInfo (i, false, &ParamInfo::defaultGainParam, &ParamInfo::defaultSlopeParam); }
    ParamInfo HighShelf::getParamInfo (int i) { return slotInfo (i, false, &ParamInfo::defaultGainParam, &ParamInfo::defaultSlopeParam); }
    // Gain takes slot 2, so the bandwidth moves to slot 3, unlike in the band passes and the band
    // stop.
    ParamInfo BandShelf::getParamInfo (int i) { return slotInfo (i, true, &ParamInfo::defaultGainParam, &ParamInfo::defaultBandwidthParam); }
    ParamInfo AllPass::getParamInfo (int i)   { return slotInfo (i, false, &ParamInfo::defaultQParam, nullptr); }
} // namespace Design

} // namespace Dsp::RBJ
