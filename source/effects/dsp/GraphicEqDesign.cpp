/*
 * Designs a bank of band-pass filters on a mel scale and runs it in parallel over the dry signal.
 * The design holds the coefficients and a table of responses; the bank holds gain ramps, filter
 * histories and the reference gain, which is the median of the band gains. For each piece of a
 * block, the bands read the untouched input and add their weighted outputs to a sum, and only then
 * is the output written. The bank must be prepared before it processes, and a design must outlive
 * its use there.
 */
#include "effects/dsp/GraphicEqDesign.h"

#include "effects/dsp/MelScale.h"

#include <algorithm>
#include <cmath>

namespace Dsp
{
namespace
{
    constexpr double tinyState = 1.0e-20;
} // namespace

/** A section's history, cleared once it has decayed below tinyState (silence, not denormals). */
GraphicEqBank::SectionState GraphicEqBank::flushed (double s1, double s2) noexcept
{
    // Both values have to be tiny, because one alone can pass through zero in the middle of a
    // signal.
    if (std::abs (s1) < tinyState && std::abs (s2) < tinyState)
        return {};

    return { s1, s2 };
}

double GraphicEqDesign::bandFrequency (int band) noexcept
{
    return melStepFrequency ((double) band, (double) numBands);
}

double GraphicEqDesign::curvePointFrequency (int point) noexcept
{
    return melStepFrequency ((double) point, (double) numCurvePoints);
}

// A NaN rate fails the comparison and becomes 0, which leaves every band inactive. A Q that is not
// finite becomes 1, and a Q of 50 is cut to 20.
GraphicEqDesign::GraphicEqDesign (double rate, double qValue)
    : sampleRate (rate > 0.0 ? rate : 0.0),
      q (std::isfinite (qValue) ? std::clamp (qValue, 0.01, 20.0) : 1.0),
      curveTable ((size_t) (numCurvePoints * numBands))
{
    for (int k = 0; k < numBands; ++k)
    {
        const auto f = bandFrequency (k);
        auto& section = bands[(size_t) k];
        active[(size_t) k] = sampleRate > 0.0 && f < 0.49 * sampleRate;

        if (! active[(size_t) k])
        {
            section.setCoefficients (1.0, 0.0, 0.0, 0.0, 0.0, 0.0);   // silent: adds nothing
            continue;
        }

        // Band-pass with 0 dB at the centre; the bilinear transform's warping is taken into
        // account, so the peak lands exactly on f.
        const auto w0 = 2.0 * doublePi * f / sampleRate;
        const auto alpha = std::sin (w0) / (2.0 * q);
        // The denominator comes first: a0, a1, a2, then b0, b1, b2. With f at a quarter of the
        // rate and q = 1, alpha is 0.5, giving 1.5, 0, 0.5 and 0.5, 0, -0.5; at the centre
        // numerator and denominator are both 1, so the gain is 1.
        section.setCoefficients (1.0 + alpha, -2.0 * std::cos (w0), 1.0 - alpha, alpha, 0.0, -alpha);
    }

    for (int p = 0; p < numCurvePoints; ++p)
    {
        // Points above the cap all take the response at 0.499 of the rate, so the curve runs on
        // level there.
        const auto f = sampleRate > 0.0 ? std::min (curvePointFrequency (p), 0.499 * sampleRate) / sampleRate : 0.0;

        // Inactive bands store zero, which is why curveMagnitude can sum a whole row without
        // testing for them.
        for (int k = 0; k < numBands; ++k)
            curveTable[(size_t) (p * numBands + k)] = active[(size_t) k] ? bands[(size_t) k].response (f) : complex_t();
    }
}

double GraphicEqDesign::referenceGain (const Gains& gains) noexcept
{
    // nth_element reorders its range, so it works on a copy. Index 15 of 31 is the true median: 16
    // bands at 1 and 15 at 0 give 1.
    auto sorted = gains;
    const auto middle = sorted.begin() + numBands / 2;
    std::nth_element (sorted.begin(), middle, sorted.end());
    return (double) *middle;
}

complex_t GraphicEqDesign::response (const Gains& gains, double normalizedFrequency) const noexcept
{
    const auto m = referenceGain (gains);
    complex_t sum (m, 0.0);

    for (int k = 0; k < numBands; ++k)
        if (active[(size_t) k])
            sum += ((double) gains[(size_t) k] - m) * bands[(size_t) k].response (normalizedFrequency);

    return sum;
}

double GraphicEqDesign::curveMagnitude (const Gains& gains, int point) const noexcept
{
    const auto m = referenceGain (gains);
    complex_t sum (m, 0.0);
    const auto* row = curveTable.data() + (size_t) (point * numBands);

    for (int k = 0; k < numBands; ++k)
        sum += ((double) gains[(size_t) k] - m) * row[k];

    return std::abs (sum);
}

//==============================================================================
void GraphicEqBank::Ramp::fill (double* weight, int n, double referenceStart, double referenceEnd) const noexcept
{
    // Weight i belongs to the state after i + 1 samples, so the last one matches after (n). With
    // current 1, target 0.5, step -0.25, 2 samples remaining, n = 4 and a reference fixed at 1,
    // the weights are -0.25, -0.5, -0.5, -0.5. n must be above 0 because of the division below.
    const auto ramped = std::min (n, remaining);
    const auto referenceStep = (referenceEnd - referenceStart) / n;

    for (int i = 0; i < ramped; ++i)
        weight[i] = current + step * (i + 1) - (referenceStart + referenceStep * (i + 1));

    for (int i = ramped; i < n; ++i)
        weight[i] = target - (referenceStart + referenceStep * (i + 1));
}

void GraphicEqBank::Ramp::advance (int n) noexcept
{
    // Landing on the target itself drops the rounding error of the steps, and processPiece relies
    // on that when it compares gains exactly. With nothing remaining, even n = 0 comes through
    // here.
    if (n >= remaining)
    {
        current = target;
        remaining = 0;
        step = 0.0;
        return;
    }

    current += step * n;
    remaining -= n;
}

void GraphicEqBank::prepare (double sampleRate, int maxBlockSize, double rampSeconds)
{
    // At least 1, so that a blockSize of 0 can only mean prepare has not run, which process
    // checks.
    blockSize = std::max (1, maxBlockSize);
    rampLength = std::max (0, (int) std::floor (rampSeconds * sampleRate));
    sums.assign ((size_t) (maxChannels * blockSize), 0.0);
    gainCurve.assign ((size_t) blockSize, 0.0);
    skipRamps();
    reset();
}

void GraphicEqBank::setTargetGain (int band, float gain) noexcept
{
    auto& ramp = ramps[(size_t) band];
    const auto target = std::isfinite (gain) ? (double) gain : 1.0;

    // Repeating the same target leaves a running ramp alone; restarting it on every call would
    // keep it from arriving.
    if (target == ramp.target)
        return;

    ramp.target = target;

    if (rampLength <= 0)
    {
        // The gain jumps, but reference stays where the last piece ended, so the dry gain still
        // moves in a line over the next piece.
        ramp.advance (1);
        return;
    }

    ramp.remaining = rampLength;
    ramp.step = (target - ramp.current) / rampLength;
}

void GraphicEqBank::skipRamps() noexcept
{
    for (auto& ramp : ramps)
        ramp.advance (ramp.remaining);

    // The reference has to jump along with the gains, or the next piece would slide the dry gain
    // from the old median.
    reference = GraphicEqDesign::referenceGain (getCurrentGains());
}

GraphicEqDesign::Gains GraphicEqBank::getCurrentGains() const noexcept
{
    GraphicEqDesign::Gains gains {};

    // Targets arrive as floats, so a settled gain survives this cast unchanged and can equal the
    // median exactly.
    for (size_t k = 0; k < ramps.size(); ++k)
        gains[k] = (float) ramps[k].current;

    return gains;
}

void GraphicEqBank::reset() noexcept
{
    states = {};
}

void GraphicEqBank::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    if (blockSize == 0 || numSamples <= 0)
        return;

    numChannels = std::clamp (numChannels, 0, maxChannels);
    float* piece[maxChannels] = {};

    // With a blockSize of 512, 1200 samples run as pieces of 512, 512 and 176, each fitting the
    // work buffers.
    for (int start = 0; start < numSamples; start += blockSize)
    {
        for (int c = 0; c < numChannels; ++c)
            piece[c] = channels[c] != nullptr ? channels[c] + start : nullptr;

        processPiece (piece, numChannels, std::min (blockSize, numSamples - start));
    }
}

void GraphicEqBank::processPiece (float* const* channels, int numChannels, int n) noexcept
{
    std::fill (sums.begin(), sums.end(), 0.0);

    // The dry signal's gain moves in a line from the reference reached so far to the reference
    // of the gains at the end of this piece.
    GraphicEqDesign::Gains gainsAtEnd {};

    for (int k = 0; k < numBands; ++k)
        gainsAtEnd[(size_t) k] = (float) ramps[(size_t) k].after (n);

    const auto referenceStart = reference;
    const auto referenceEnd = GraphicEqDesign::referenceGain (gainsAtEnd);

    for (int k = 0; k < numBands; ++k)
    {
        auto& ramp = ramps[(size_t) k];

        // A band at the reference throughout adds nothing: it is not run, and starts again from
        // silence, under a weight that ramps up from 0, when it is next needed.
        const auto neutral = ramp.remaining == 0 && ramp.current == referenceStart && ramp.current == referenceEnd;

        if (design == nullptr || ! design->isBandActive (k) || neutral)
        {
            // Clearing makes no click for a neutral band, since its weight had already reached 0.
            for (auto& channelStates : states)
                channelStates[(size_t) k] = {};

            // Ramps move on even without a design or for an inactive band, so the gains and the
            // reference keep time with the signal.
            ramp.advance (n);
            continue;
        }

        ramp.fill (gainCurve.data(), n, referenceStart, referenceEnd);
        const auto& c = design->getBand (k);
        const double b0 = c.getB0(), b1 = c.getB1(), b2 = c.getB2(), a1 = c.getA1(), a2 = c.getA2();

        // Both channels in one pass: their recursions are independent and overlap in the CPU.
        const float* in0 = numChannels > 0 ? channels[0] : nullptr;
        const float* in1 = numChannels > 1 ? channels[1] : nullptr;
        auto& state0 = states[0][(size_t) k];
        auto& state1 = states[1][(size_t) k];
        auto* sum0 = sums.data();
        auto* sum1 = sums.data() + blockSize;
        const auto* g = gainCurve.data();

        if (in0 != nullptr && in1 != nullptr)
        {
            double s10 = state0.s1, s20 = state0.s2, s11 = state1.s1, s21 = state1.s2;

            for (int i = 0; i < n; ++i)
            {
                const double x0 = in0[i], x1 = in1[i];
                const double y0 = b0 * x0 + s10, y1 = b0 * x1 + s11;
                // s10 needs the old s20, so it is updated before s20 is overwritten below; the
                // same holds for s11 and s21.
                s10 = b1 * x0 - a1 * y0 + s20;
                s11 = b1 * x1 - a1 * y1 + s21;
                s20 = b2 * x0 - a2 * y0;
                s21 = b2 * x1 - a2 * y1;
                sum0[i] += g[i] * y0;
                sum1[i] += g[i] * y1;
            }

            state0 = flushed (s10, s20);
            state1 = flushed (s11, s21);
        }
        else
        {
            // Reached for mono, or when one of two channels is null; a null channel keeps its
            // history as it was, unless the band is skipped.
            for (int ch = 0; ch < numChannels; ++ch)
            {
                const auto* in = channels[ch];

                if (in == nullptr)
                    continue;

                auto& state = states[(size_t) ch][(size_t) k];
                auto* sum = sums.data() + (size_t) (ch * blockSize);
                double s1 = state.s1, s2 = state.s2;

                for (int i = 0; i < n; ++i)
                {
                    const double x = in[i];
                    const double y = b0 * x + s1;
                    s1 = b1 * x - a1 * y + s2;
                    s2 = b2 * x - a2 * y;
                    sum[i] += g[i] * y;
                }

                state = flushed (s1, s2);
            }
        }

        ramp.advance (n);
    }

    for (int ch = 0; ch < numChannels; ++ch)
    {
        if (auto* out = channels[ch])
        {
            const auto* sum = sums.data() + (size_t) (ch * blockSize);

            // With every gain settled at 1 the sums are 0, and this path returns the input values
            // as they came.
            if (referenceStart == 1.0 && referenceEnd == 1.0)
            {
                for (int i = 0; i < n; ++i)
                    out[i] = (float) (out[i] + sum[i]);
            }
            else
            {
                // This must be the same line that Ramp::fill subtracts from the band gains, or the
                // dry signal and the bands would disagree about the reference within a piece.
                const auto referenceStep = (referenceEnd - referenceStart) / n;

                for (int i = 0; i < n; ++i)
                    out[i] = (float) ((referenceStart + referenceStep * (i + 1)) * out[i] + sum[i]);
            }
        }
    }

    // Stored only after the whole piece, as the start of the next one's line, so the dry gain has
    // no step between pieces.
    reference = referenceEnd;
}

} // namespace Dsp
