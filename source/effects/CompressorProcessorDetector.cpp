// The compressor's detector and transfer curve: levels of the two detector channels (RMS over a
// running window or a decaying peak), attack/release smoothing, automatic release, feedback
// detection, the gain per sample, and the level histories the editor draws.

#include "effects/CompressorProcessor.h"

#include "core/MySharedData.h"
#include "effects/dsp/DynamicsCurve.h"
#include "core/dsp/BlockMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
float toDb (float level) noexcept
{
    return level > 0.0f ? juce::jmax (dynamics::floorDb, 20.0f * std::log10 (level)) : dynamics::floorDb;
}

/** A history value: -100 for nothing, else the level in dB, at most 20 x log10 (20). */
float historyDb (float v) noexcept
{
    if (! (v > 0.0f))
        return -100.0f;

    const auto db = 20.0f * std::log10 (juce::jmin (v, 20.0f));
    return std::isfinite (db) ? juce::jmax (db, -100.0f) : -100.0f;
}

/** e to the power x for x in [-700, 0], to within an ulp or two of a double: close enough that
    a float taken from it is the float taken from std::exp but for one case in many millions, and
    written so the compiler runs it several values at a time. */
inline double expOfNegative (double x) noexcept
{
    constexpr double log2e = 1.4426950408889634;
    constexpr double ln2High = 6.93147180369123816490e-01, ln2Low = 1.90821492927058770002e-10;   // k x ln2High is exact
    constexpr double roundingShift = 6755399441055744.0;   // 1.5 x 2^52

    // x below -700 taken as -700, as a bit mask (a conditional expression would stay a branch).
    std::int64_t xBits, floorBits;
    const double lowest = -700.0;
    std::memcpy (&xBits, &x, sizeof (xBits));
    std::memcpy (&floorBits, &lowest, sizeof (floorBits));
    const auto below = -(std::int64_t) (x < lowest);
    xBits = (floorBits & below) | (xBits & ~below);
    std::memcpy (&x, &xBits, sizeof (x));

    const auto shifted = x * log2e + roundingShift;
    const auto k = shifted - roundingShift;                 // x / ln 2 rounded to a whole number
    const auto r = (x - k * ln2High) - k * ln2Low;          // |r| <= ln 2 / 2

    // Taylor series to the 13th power: the first term left out is below 4e-18 on |r| <= ln 2 / 2.
    const auto p = 1.0 + r * (1.0 + r * (0.5 + r * (1.0 / 6.0 + r * (1.0 / 24.0 + r * (1.0 / 120.0 + r * (1.0 / 720.0
                   + r * (1.0 / 5040.0 + r * (1.0 / 40320.0 + r * (1.0 / 362880.0 + r * (1.0 / 3628800.0
                   + r * (1.0 / 39916800.0 + r * (1.0 / 479001600.0 + r * (1.0 / 6227020800.0)))))))))))));

    // 2^k from the low bits of the shifted sum: they hold k.
    std::int64_t bits;
    std::memcpy (&bits, &shifted, sizeof (bits));
    const auto wholePower = bits - 0x4338000000000000LL;
    const std::int64_t scaleBits = (wholePower + 1023) * (std::int64_t (1) << 52);
    double scale;
    std::memcpy (&scale, &scaleBits, sizeof (scale));
    return p * scale;
}

// The automatic release times are built twice where the compiler can choose at run time: for
// processors with 256-bit vectors and for any other (the same operations, so the same times).
#if defined(__GNUC__) && ! defined(__clang__) && defined(__x86_64__)
 #define FERVOR_DETECTOR_CLONES __attribute__ ((target_clones ("avx2", "default")))
#else
 #define FERVOR_DETECTOR_CLONES
#endif

/** The one-pole release coefficient of the automatic release time at every sample: the time
    from the crest factor (peak over RMS), limited to 0.005 .. 5000 ms, as the compressor's
    timeCoefficient turns it into a coefficient. A silent sample's value is left to the caller. */
FERVOR_DETECTOR_CLONES void autoReleaseCoefficients (const float* peaks, const float* rms, float* out, int n,
                                                     double sampleRate) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const auto level = blockmath::select (rms[i] > 0.0f, rms[i], 1.0f);
        const auto t = peaks[i] * 10.0f / level * 2.0f;
        const auto releaseTime = blockmath::select (t < 0.005f, 0.005f, blockmath::select (5000.0f < t, 5000.0f, t));   // as juce::jlimit
        out[i] = (float) expOfNegative (-(double) (1000.0f / releaseTime) / sampleRate);
    }
}

float sumOfSquares (const std::vector<float>& ring) noexcept
{
    // Four partial sums side by side: in double precision the order of the additions does not
    // show in the float that comes out.
    double partial[4] = {};
    const auto n = ring.size();
    size_t i = 0;

    for (; i + 4 <= n; i += 4)
        for (size_t k = 0; k < 4; ++k)
            partial[k] += ring[i + k];

    for (; i < n; ++i)
        partial[0] += ring[i];

    return (float) ((partial[0] + partial[1]) + (partial[2] + partial[3]));
}
} // namespace

float CompressorProcessor::timeCoefficient (float timeMs, double sampleRate) noexcept
{
    // From the single-precision quotient as the parameters give it.
    return (float) std::exp (-(double) (1000.0f / timeMs) / sampleRate);
}

//==============================================================================
float CompressorProcessor::computeGain (float level, float threshold, float ratioAmount, float kneeAmount, int mode) noexcept
{
    return dynamics::Curve::make (mode, threshold, ratioAmount, kneeAmount).changeAt (toDb (level));
}

float CompressorProcessor::computeGain (float level) const noexcept
{
    return computeGain (level, getParam (thresholdParam)->getPlainValue(), getParam (ratioParam)->getPlainValue(),
                        getParam (kneeParam)->getNormalisedValue(), compressorMode.load());
}

//==============================================================================
bool CompressorProcessor::detectorsInStep (const float* x0, const float* x1, int numSamples) const noexcept
{
    // Two channels with the same state and the same input come out the same: one is enough.
    return envelope[0] == envelope[1] && peakLevel[0] == peakLevel[1] && windowSum[0] == windowSum[1]
        && windowIndex[0] == windowIndex[1] && historyCounter[0] == historyCounter[1]
        && windowRing[0] == windowRing[1] && std::equal (x0, x0 + numSamples, x1);
}

void CompressorProcessor::copyDetectorState (int from, int to, int numSamples)
{
    const auto f = (size_t) from, t = (size_t) to;
    envelope[t] = envelope[f];
    peakLevel[t] = peakLevel[f];
    windowSum[t] = windowSum[f];
    windowIndex[t] = windowIndex[f];
    std::copy (windowRing[f].begin(), windowRing[f].end(), windowRing[t].begin());
    std::copy (gainCurve[f].begin(), gainCurve[f].begin() + numSamples, gainCurve[t].begin());
}

void CompressorProcessor::runDetector (int k, const float* x, int numSamples) noexcept
{
    // Levels, attack/release and the envelope, one sample after the other (the feedback mode
    // feeds each envelope value into the next level). The envelope goes into the gain curve,
    // which the caller turns into gains afterwards, and the RMS into its trace for the histories.
    const auto& s = settings;
    const auto sampleRate = dspRate.load (std::memory_order_relaxed);
    const auto attack = s.attackCoefficient;
    auto release = s.releaseCoefficient;
    const bool usePeak = s.usePeak;
    const bool useAutoRelease = s.autoRelease;
    const bool feedback = s.feedback;
    const auto mode = s.mode;
    const auto peakDecay = 1.0f - 1.0f / s.window;
    const bool attackWhenRising = mode == downwardCompression || mode == upwardExpansion;
    const bool attackWhenFalling = mode == upwardCompression || mode == downwardExpansion;

    auto* curve = gainCurve[(size_t) k].data();
    auto* rmsTrace = detectorRms.data() + (size_t) k * (size_t) numSamples;
    auto& ring = windowRing[(size_t) k];
    auto* squares = ring.data();
    const auto windowLength = (int) ring.size();
    const auto inverseWindow = 1.0f / (float) windowLength;

    auto sum = windowSum[(size_t) k];
    auto index = windowIndex[(size_t) k];
    auto peak = peakLevel[(size_t) k];
    auto env = envelope[(size_t) k];

    // A feedback detector at rest (no envelope, an empty window) hears every sample scaled by
    // the zero envelope: it stays at rest, and only the peak moves. Any non-number in the block
    // takes the full road, where it reaches the envelope as before.
    if (feedback && ! usePeak && env == 0.0f && sum == 0.0f
        && std::all_of (ring.begin(), ring.end(), [] (float v) { return v == 0.0f; }))
    {
        auto restingPeak = peak;
        bool finite = true;

        for (int i = 0; i < numSamples; ++i)
        {
            const auto magnitude = std::abs (x[i]);
            finite = finite & (magnitude <= std::numeric_limits<float>::max());
            restingPeak = magnitude > restingPeak ? magnitude : restingPeak * peakDecay;
        }

        if (finite)
        {
            std::fill (curve, curve + numSamples, 0.0f);
            std::fill (rmsTrace, rmsTrace + numSamples, 0.0f);
            peakLevel[(size_t) k] = restingPeak;
            windowIndex[(size_t) k] = (int) (((juce::int64) index + numSamples) % windowLength);
            return;
        }
    }

    for (int i = 0; i < numSamples; ++i)
    {
        const auto magnitude = std::abs (x[i]);

        peak = magnitude > peak ? magnitude : peak * peakDecay;

        const auto y = feedback ? magnitude * env : magnitude;
        const auto squared = y * y;

        sum = sum - squares[index] + squared;
        squares[index] = squared;

        // Once per turn of the ring the running sum is taken afresh, so rounding errors of the
        // additions and subtractions cannot pile up.
        if (++index == windowLength)
        {
            index = 0;
            sum = sumOfSquares (ring);
        }

        if (sum < 0.0f)
            sum = 0.0f;

        const auto rms = std::sqrt (sum * inverseWindow);
        rmsTrace[i] = rms;

        if (useAutoRelease && rms > 0.0f)
        {
            const auto releaseTime = juce::jlimit (0.005f, 5000.0f, peak * 10.0f / rms * 2.0f);
            release = timeCoefficient (releaseTime, sampleRate);
        }

        const auto level = usePeak ? peak : rms;

        float coefficient = 0.0f;

        if (attackWhenRising)
            coefficient = level > env ? attack : release;
        else if (attackWhenFalling)
            coefficient = level < env ? attack : release;

        env = level + coefficient * (env - level);
        curve[i] = env;
    }

    windowSum[(size_t) k] = sum;
    windowIndex[(size_t) k] = index;
    peakLevel[(size_t) k] = peak;
    envelope[(size_t) k] = env;
}

template <int count>
void CompressorProcessor::runLevelDetectors (const float* const* x, int numSamples) noexcept
{
    // The detector without feedback for `count` channels side by side: levels (peak and running
    // RMS) and envelopes, with the automatic release times (when on) worked out in a pass of
    // their own between the two. The operations on every sample are the detector's own (see
    // runDetector), so the envelopes are the same; only the order of independent work changes,
    // which lets the channels' chains and the release times run alongside each other.
    const auto& s = settings;
    const auto sampleRate = dspRate.load (std::memory_order_relaxed);
    const auto n = (size_t) numSamples;
    const auto peakDecay = 1.0f - 1.0f / s.window;
    const auto windowLength = (int) windowRing[0].size();
    const auto inverseWindow = 1.0f / (float) windowLength;

    float* rmsTrace[count];
    float* peaks[count];
    float* releases[count];

    for (int k = 0; k < count; ++k)
    {
        rmsTrace[k] = detectorRms.data() + (size_t) k * n;
        peaks[k] = detectorRms.data() + (size_t) (2 + k) * n;
        releases[k] = detectorRms.data() + (size_t) (4 + k) * n;
    }

    float sum[count], peak[count], env[count];
    int index[count];
    float* squares[count];
    float* curve[count];

    for (int k = 0; k < count; ++k)
    {
        sum[k] = windowSum[(size_t) k];
        peak[k] = peakLevel[(size_t) k];
        index[k] = windowIndex[(size_t) k];
        squares[k] = windowRing[(size_t) k].data();
        env[k] = envelope[(size_t) k];
        curve[k] = gainCurve[(size_t) k].data();
    }

    // The level of sample i of channel k: the peak and the running RMS, both kept in the traces;
    // returns the one the envelope follows.
    const bool usePeak = s.usePeak;

    const auto levelAt = [&] (int k, int i) noexcept
    {
        const auto magnitude = std::abs (x[k][i]);
        peak[k] = magnitude > peak[k] ? magnitude : peak[k] * peakDecay;
        peaks[k][i] = peak[k];

        const auto squared = magnitude * magnitude;
        sum[k] = sum[k] - squares[k][index[k]] + squared;
        squares[k][index[k]] = squared;

        if (++index[k] == windowLength)
        {
            index[k] = 0;
            sum[k] = sumOfSquares (windowRing[(size_t) k]);
        }

        if (sum[k] < 0.0f)
            sum[k] = 0.0f;

        const auto rms = std::sqrt (sum[k] * inverseWindow);
        rmsTrace[k][i] = rms;
        return usePeak ? peak[k] : rms;
    };

    // The envelope of channel k after sample i, with the release coefficient of that sample.
    const auto mode = s.mode;
    const bool attackWhenRising = mode == downwardCompression || mode == upwardExpansion;
    const bool attackWhenFalling = mode == upwardCompression || mode == downwardExpansion;
    const bool anyMode = attackWhenRising || attackWhenFalling;
    const auto attack = s.attackCoefficient;

    const auto envelopeAt = [&] (int k, int i, float level, float release) noexcept
    {
        const bool attacking = attackWhenRising ? level > env[k] : level < env[k];
        const auto coefficient = anyMode ? (attacking ? attack : release) : 0.0f;
        env[k] = level + coefficient * (env[k] - level);
        curve[k][i] = env[k];
    };

    if (! s.autoRelease)
    {
        // One pass: the channels' level and envelope chains all run side by side.
        const auto release = s.releaseCoefficient;

        for (int i = 0; i < numSamples; ++i)
        {
            float level[count];

            for (int k = 0; k < count; ++k)
                level[k] = levelAt (k, i);

            for (int k = 0; k < count; ++k)
                envelopeAt (k, i, level[k], release);
        }
    }
    else
    {
        // Levels, then the release times from them (several at a time), then the envelopes.
        for (int i = 0; i < numSamples; ++i)
            for (int k = 0; k < count; ++k)
                levelAt (k, i);

        // Silence keeps the time before it.
        for (int k = 0; k < count; ++k)
        {
            const auto* rms = rmsTrace[k];
            auto* release = releases[k];
            autoReleaseCoefficients (peaks[k], rms, release, numSamples, sampleRate);

            auto held = s.releaseCoefficient;

            for (int i = 0; i < numSamples; ++i)
            {
                if (rms[i] > 0.0f)
                    held = release[i];
                else
                    release[i] = held;
            }
        }

        for (int i = 0; i < numSamples; ++i)
            for (int k = 0; k < count; ++k)
                envelopeAt (k, i, usePeak ? peaks[k][i] : rmsTrace[k][i], releases[k][i]);
    }

    for (int k = 0; k < count; ++k)
    {
        windowSum[(size_t) k] = sum[k];
        peakLevel[(size_t) k] = peak[k];
        windowIndex[(size_t) k] = index[k];
        envelope[(size_t) k] = env[k];
    }
}

void CompressorProcessor::pushHistories (int k, int numSamples, bool playing)
{
    // One value per interval: at the samples where the interval's counter comes round to 0.
    const auto rate = settings.historyRate;
    const auto sampleRate = dspRate.load (std::memory_order_relaxed);
    const auto interval = rate > 0.0f ? juce::jmax (1, (int) (sampleRate / rate)) : 1;
    auto& counter = historyCounter[(size_t) k];
    const auto start = counter % interval;

    if (playing)
    {
        const auto* gains = gainCurve[(size_t) k].data();

        const auto* rmsTrace = detectorRms.data() + (size_t) k * (size_t) numSamples;

        for (int i = interval - 1 - start; i < numSamples; i += interval)
        {
            const auto rms = rmsTrace[i];
            const auto levelValue = historyDb (rms);
            const auto gainValue = historyDb (gains[i]);
            const auto outputValue = historyDb (gains[i] * rms);
            levelHistory[(size_t) k].push (&levelValue, 1);
            gainHistory[(size_t) k].push (&gainValue, 1);
            outputHistory[(size_t) k].push (&outputValue, 1);
        }
    }

    counter = (int) (((juce::int64) start + numSamples) % interval);
}

void CompressorProcessor::computeGainCurves (juce::AudioBuffer<float>& detector)
{
    const juce::ScopedNoDenormals noDenormals;

    meanInputLevel = 0.5f * inputLevel[1].load() + 0.5f * inputLevel[0].load();

    const auto numChannels = juce::jmin (2, detector.getNumChannels());

    if (numChannels == 0)
        return;

    const auto n = detector.getNumSamples();
    const auto& s = settings;
    const auto windowLength = juce::jmax (1, (int) s.window);
    const bool playing = shared->getPlayHead().isPlaying();
    const auto curveShape = dynamics::Curve::make (s.mode, s.threshold, s.ratioAmount, s.kneeAmount);

    if ((int) detectorRms.size() < detectorWorkPerSample * n)
        detectorRms.resize ((size_t) (detectorWorkPerSample * n), 0.0f);

    for (int k = 0; k < numChannels; ++k)
    {
        auto& curve = gainCurve[(size_t) k];
        auto& ring = windowRing[(size_t) k];

        if ((int) curve.size() < n)
            curve.resize ((size_t) n, 0.0f);

        // The window is compared as a whole number of samples, so a fractional "Window" does not
        // restart the running sum every block. Only this channel's sum restarts with its ring:
        // zeroing the other channel's sum while its ring keeps its squares would leave that sum
        // short of them for good.
        if ((int) ring.size() != windowLength)
        {
            ring.assign ((size_t) windowLength, 0.0f);
            windowIndex[(size_t) k] = 0;
            windowSum[(size_t) k] = 0.0f;
        }
    }

    const bool oneForBoth = numChannels == 2 && detectorsInStep (detector.getReadPointer (0), detector.getReadPointer (1), n);
    const auto numRun = oneForBoth ? 1 : numChannels;

    if (s.feedback)
    {
        for (int k = 0; k < numRun; ++k)
            runDetector (k, detector.getReadPointer (k), n);
    }
    else
    {
        const float* inputs[] = { detector.getReadPointer (0), detector.getReadPointer (numRun > 1 ? 1 : 0) };

        if (numRun == 2)
            runLevelDetectors<2> (inputs, n);
        else
            runLevelDetectors<1> (inputs, n);
    }

    for (int k = 0; k < numRun; ++k)
    {
        auto* curve = gainCurve[(size_t) k].data();
        curveShape.gainsFor (curve, curve, n);
        pushHistories (k, n, playing);
    }

    if (oneForBoth)
    {
        // The second channel takes the first one's results; its histories get the same values.
        copyDetectorState (0, 1, n);
        std::copy (detectorRms.begin(), detectorRms.begin() + n, detectorRms.begin() + n);
        pushHistories (1, n, playing);
    }
}
