/*
 * Turns the poles and zeros of an analogue low-pass prototype into digital ones for low pass, high
 * pass, band pass and band stop. PrewarpedFrequencies::make first maps the requested frequencies
 * onto the tangent scale; transformPair then moves each analogue pair with those values and takes
 * it to the z plane with the bilinear transform. transformNormal gives the digital frequency that
 * corresponds to the prototype's reference point. The limit functions bound the order and shape
 * values before a design uses them.
 */
#include "effects/dsp/PoleFilter.h"

#include "effects/dsp/DesignLimits.h"

#include <algorithm>
#include <cmath>

namespace Dsp
{
namespace
{
    // Shape limits: beyond them the prototypes' poles would close in on the imaginary axis.
    constexpr double minRippleDb = 1.0e-4, maxRippleDb = 24.0;
    // Wider than the control range of the stop-band slot (3 to 60 dB), so a design set up in code
    // can go further than a control; the ripple limits above are wider in the same way.
    constexpr double minStopDb = 1.0, maxStopDb = 200.0;
    constexpr double minRolloff = -16.0, maxRolloff = 4.0;

    /** The narrowest band, as the ratio of its prewarped edges. */
    constexpr double minBandEdgeRatio = 1.001;

    /** The bilinear transform on the prewarped scale: z = (1 + s) / (1 - s). */
    complex_t bilinear (complex_t s) noexcept
    {
        // No sample rate factor is needed, because s = j tan (w / 2) lands exactly on e^(jw).
        // Infinity goes to its limit, -1 (Nyquist), as the quotient itself would be undefined
        // there.
        return isInfinite (s) ? complex_t (-1.0, 0.0) : (1.0 + s) / (1.0 - s);
    }

    /** Both roots of s^2 - b s + c, the one with the larger imaginary part first. */
    ComplexPair rootsOf (complex_t b, complex_t c) noexcept
    {
        complex_t d = std::sqrt (b * b - 4.0 * c);

        // Picks the sign of the root that adds to b instead of cancelling it, so the larger root
        // keeps its precision; the other follows from the product c. For b = -3, c = 2: d turns
        // from 1 to -1, r1 = -2 and r2 = 2 / -2 = -1.
        if (std::abs (b + d) < std::abs (b - d))
            d = -d;

        const complex_t r1 = (b + d) * 0.5;
        // r1 is zero only when both roots are, so the second is then zero too.
        const complex_t r2 = r1 != 0.0 ? c / r1 : complex_t();
        return r1.imag() >= r2.imag() ? ComplexPair (r1, r2) : ComplexPair (r2, r1);
    }

    PoleZeroPair conjugatePair (complex_t pole, complex_t zero) noexcept
    {
        return { pole, zero, std::conj (pole), std::conj (zero) };
    }

    /** Low pass to low pass (s -> s / w) or high pass (s -> w / s). */
    TransformedPairs scalePair (const PrewarpedFrequencies& f, const PoleZeroPair& a, bool invert) noexcept
    {
        const double w = f.cutoff;
        auto map = [w, invert] (complex_t s)
        {
            // High pass swaps the ends of the axis: a zero at infinity goes to s = 0 and so to z =
            // 1 (DC), while one at s = 0 goes to infinity and so to z = -1. Both cases are handled
            // apart to avoid dividing by zero or infinity.
            if (invert)
                return bilinear (isInfinite (s) ? complex_t() : (s == 0.0 ? infinity() : w / s));

            return bilinear (isInfinite (s) ? s : w * s);
        };

        TransformedPairs result;
        result.count = 1;
        // Only the first pole and zero are mapped; the second of a full pair is taken to be its
        // conjugate.
        result.pairs[0] = a.isSinglePole() ? PoleZeroPair (map (a.poles.first), map (a.zeros.first))
                                           : conjugatePair (map (a.poles.first), map (a.zeros.first));
        return result;
    }

    /** Low pass to band pass (s -> (s^2 + w0^2) / (B s)) or band stop (s -> B s / (s^2 + w0^2)):
        each analogue root r becomes the two roots of s^2 - (r B) s + w0^2 or s^2 - (B / r) s + w0^2. */
    TransformedPairs bandPair (const PrewarpedFrequencies& f, const PoleZeroPair& a, bool stop) noexcept
    {
        const double w0Squared = f.centre * f.centre;
        auto split = [&] (complex_t r) { return rootsOf (stop ? f.width / r : r * f.width, w0Squared); };

        // Where an analogue zero at infinity goes: to DC and Nyquist (band pass) or to the centre.
        const ComplexPair zerosFromInfinity = stop ? ComplexPair (bilinear ({ 0.0, f.centre }), bilinear ({ 0.0, -f.centre }))
                                                   : ComplexPair (complex_t (1.0, 0.0), complex_t (-1.0, 0.0));
        // Testing the first zero is enough as long as both zeros of a pair are at infinity
        // together.
        const bool zeroAtInfinity = isInfinite (a.zeros.first);
        const auto poles = split (a.poles.first);
        const auto zeros = zeroAtInfinity ? ComplexPair() : split (a.zeros.first);

        TransformedPairs result;

        // A single real pole splits into two roots, which fill one second-order pair; a conjugate
        // pair gives four and needs two, so band designs have twice the prototype's order.
        if (a.isSinglePole())
        {
            result.count = 1;
            result.pairs[0] = PoleZeroPair (bilinear (poles.first), zeroAtInfinity ? zerosFromInfinity.first : bilinear (zeros.first),
                                            bilinear (poles.second), zeroAtInfinity ? zerosFromInfinity.second : bilinear (zeros.second));
            return result;
        }

        // The conjugate analogue pair splits the same way into the conjugates of both: each new
        // pole goes with its own conjugate, the upper with the upper zero.
        result.count = 2;
        const complex_t upperPole = bilinear (poles.first), lowerPole = bilinear (poles.second);

        if (zeroAtInfinity)
        {
            // Two analogue zeros at infinity give two zeros at each target, and each section takes
            // one of both: for band pass, one at DC and one at Nyquist.
            result.pairs[0] = PoleZeroPair (upperPole, zerosFromInfinity.first, std::conj (upperPole), zerosFromInfinity.second);
            result.pairs[1] = PoleZeroPair (lowerPole, zerosFromInfinity.first, std::conj (lowerPole), zerosFromInfinity.second);
        }
        else
        {
            result.pairs[0] = conjugatePair (upperPole, bilinear (zeros.first));
            result.pairs[1] = conjugatePair (lowerPole, bilinear (zeros.second));
        }

        return result;
    }
}

int limitOrder (double value, int maxOrder) noexcept
{
    // Rounds first, so 7.6 with maxOrder 6 becomes 8 and then 6. The limits are applied before the
    // cast, because converting a double that does not fit an int is undefined.
    return (int) Limits::clampOr (std::round (value), 1.0, (double) std::max (1, maxOrder), std::min (2.0, (double) maxOrder));
}

AnalogPrototype limitPrototype (const AnalogPrototype& prototype, int maxOrder) noexcept
{
    AnalogPrototype result;
    result.order = std::clamp (prototype.order, 1, std::max (1, maxOrder));
    result.gainDb = Limits::gainDb (prototype.gainDb);
    // The fallbacks are the defaults of the parameter slots: 0.01 dB ripple, 48 dB stop band and a
    // rolloff of 0.
    result.rippleDb = Limits::clampOr (prototype.rippleDb, minRippleDb, maxRippleDb, ParamInfo::defaultRippleDbParam().getDefaultValue());
    result.stopDb = Limits::clampOr (prototype.stopDb, minStopDb, maxStopDb, ParamInfo::defaultStopDbParam().getDefaultValue());
    result.rolloff = Limits::clampOr (prototype.rolloff, minRolloff, maxRolloff, ParamInfo::defaultRolloffParam().getDefaultValue());
    return result;
}

PrewarpedFrequencies PrewarpedFrequencies::make (Transform t, double sampleRate, double frequency, double bandwidthHz) noexcept
{
    const double fs = Limits::sampleRateOrFallback (sampleRate);
    const double ratio = Limits::frequencyRatio (fs, frequency);
    // The ratio is limited before the tangent, which runs off to infinity at half the sample rate.
    // The band edges pass through here too, so a wide band cannot reach below DC or beyond
    // Nyquist.
    auto prewarp = [] (double r) { return std::tan (doublePi * std::clamp (r, Limits::minFrequencyRatio, Limits::maxFrequencyRatio)); };

    PrewarpedFrequencies result;
    result.cutoff = prewarp (ratio);

    if (isBandTransform (t))
    {
        // Example: 12000 Hz at 48000 Hz with a 6000 Hz band has edge ratios 0.1875 and 0.3125, so
        // w1 is about 0.668, w2 about 1.497, the centre 1, the width about 0.828 and digitalCentre
        // pi / 2.
        const double halfWidth = std::isnan (bandwidthHz) ? 0.0 : std::max (0.0, bandwidthHz) / fs * 0.5;
        double w1 = prewarp (ratio - halfWidth);
        double w2 = prewarp (ratio + halfWidth);

        // A width of zero would put the band's poles on the imaginary axis, which is the unit
        // circle after the transform. The edges are spread to the minimum ratio around the same
        // geometric mean, so the centre does not move.
        if (w2 < w1 * minBandEdgeRatio)
        {
            const double centre = std::sqrt (w1 * w2), spread = std::sqrt (minBandEdgeRatio);
            w1 = centre / spread;
            w2 = centre * spread;
        }

        // The geometric mean makes both edges correspond to the prototype's edge at 1. After
        // warping or limiting of the edges it can differ from the requested frequency, so
        // digitalCentre is derived from it and not from the ratio.
        result.centre = std::sqrt (w1 * w2);
        result.width = w2 - w1;
        result.digitalCentre = 2.0 * std::atan (result.centre);
    }

    return result;
}

TransformedPairs transformPair (Transform t, const PrewarpedFrequencies& f, const PoleZeroPair& analogPair) noexcept
{
    switch (t)
    {
        case Transform::lowPass:  return scalePair (f, analogPair, false);
        case Transform::highPass: return scalePair (f, analogPair, true);
        case Transform::bandPass: return bandPair (f, analogPair, false);
        case Transform::bandStop:
        default:                  return bandPair (f, analogPair, true);
    }
}

double transformNormal (Transform t, const PrewarpedFrequencies& f, double analogNormalW) noexcept
{
    // An exact comparison with the constant; any other value is treated as infinity. The returned
    // angle, in radians per sample, is where the matching transform sends that point: band pass
    // moves DC to the centre and infinity to 0, band stop the reverse.
    const bool atDC = analogNormalW == analogNormalDC;

    switch (t)
    {
        case Transform::lowPass:  return atDC ? 0.0 : doublePi;
        case Transform::highPass: return atDC ? doublePi : 0.0;
        case Transform::bandPass: return atDC ? f.digitalCentre : 0.0;
        case Transform::bandStop:
        default:                  return atDC ? 0.0 : f.digitalCentre;
    }
}

ParamInfo getPoleDesignParamInfo (ParamID id, bool centreFrequency, int maxOrder)
{
    switch (id)
    {
        case idSampleRate:  return ParamInfo::defaultSampleRateParam();
        case idFrequency:   return centreFrequency ? ParamInfo::defaultCenterFrequencyParam()
                                                   : ParamInfo::defaultCutoffFrequencyParam();
        case idOrder:       return ParamInfo::defaultOrderParam (maxOrder);
        case idBandwidthHz: return ParamInfo::defaultBandwidthHzParam();
        case idGain:        return ParamInfo::defaultGainParam();
        case idRippleDb:    return ParamInfo::defaultRippleDbParam();
        case idStopDb:      return ParamInfo::defaultStopDbParam();
        case idRolloff:     return ParamInfo::defaultRolloffParam();
        // Ids without a slot here get a default-constructed description, which reports
        // idSampleRate and a linear range of 0..1.
        default:            return {};
    }
}

const char* getKindName (Kind kind) noexcept
{
    switch (kind)
    {
        case kindLowPass:   return "Low Pass";
        case kindHighPass:  return "High Pass";
        case kindBandPass:  return "Band Pass";
        case kindBandStop:  return "Band Stop";
        case kindLowShelf:  return "Low Shelf";
        case kindHighShelf: return "High Shelf";
        case kindBandShelf: return "Band Shelf";
        case kindOther:
        default:            return "Other";
    }
}

} // namespace Dsp
