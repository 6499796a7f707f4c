// The compressor's detector and transfer curve: levels of the two detector channels (RMS over a
// running window or a decaying peak), attack/release smoothing, automatic release, feedback
// detection, the gain per sample, and the level histories the editor draws.

#include "effects/CompressorProcessor.h"

#include "core/MySharedData.h"

#include <cmath>

namespace
{
constexpr float floorDb = -200.0f;

float toDb (float level) noexcept
{
    return level > 0.0f ? juce::jmax (floorDb, 20.0f * std::log10 (level)) : floorDb;
}

/** The curve without a knee: the gain change in dB at a level in dB. */
float hardCurve (float levelDb, float threshold, float ratioAmount, int mode) noexcept
{
    switch (mode)
    {
        case CompressorProcessor::downwardCompression: return levelDb > threshold ? (levelDb - threshold) * ratioAmount : 0.0f;
        case CompressorProcessor::upwardCompression:   return levelDb < threshold ? -(threshold - levelDb) * ratioAmount : 0.0f;
        case CompressorProcessor::downwardExpansion:   return levelDb < threshold ? (threshold - levelDb) * ratioAmount : 0.0f;
        case CompressorProcessor::upwardExpansion:     return levelDb > threshold ? (threshold - levelDb) * ratioAmount : 0.0f;
        default:                                       return 0.0f;
    }
}

/** A history value: -100 for nothing, else the level in dB, at most 20 x log10 (20). */
float historyDb (float v) noexcept
{
    if (! (v > 0.0f))
        return -100.0f;

    const auto db = 20.0f * std::log10 (juce::jmin (v, 20.0f));
    return std::isfinite (db) ? juce::jmax (db, -100.0f) : -100.0f;
}

float sumOfSquares (const std::vector<float>& ring) noexcept
{
    double total = 0.0;

    for (auto v : ring)
        total += v;

    return (float) total;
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
    const auto levelDb = toDb (level);

    if (kneeAmount != 0.0f)
    {
        const auto width = 24.0f * kneeAmount;

        if (width - 0.1f > std::abs (levelDb - threshold))
        {
            // Quadratic Bezier through the hard curve's values one knee width either side of the
            // threshold, with the threshold itself as control point (in the output-level plane).
            const auto lowDb = threshold - width;
            const auto highDb = threshold + width;
            const auto p0 = lowDb + hardCurve (lowDb, threshold, ratioAmount, mode);
            const auto p2 = highDb + hardCurve (highDb, threshold, ratioAmount, mode);
            const auto p1 = threshold;
            const auto d = juce::jlimit (0.0f, 1.0f, (levelDb - lowDb) / (2.0f * width));

            return (1.0f - d) * (1.0f - d) * p0 + 2.0f * d * (1.0f - d) * p1 + d * d * p2 - levelDb;
        }
    }

    return hardCurve (levelDb, threshold, ratioAmount, mode);
}

float CompressorProcessor::computeGain (float level) const noexcept
{
    return computeGain (level, getParam (thresholdParam)->getPlainValue(), getParam (ratioParam)->getPlainValue(),
                        getParam (kneeParam)->getNormalisedValue(), compressorMode.load());
}

//==============================================================================
void CompressorProcessor::computeGainCurves (juce::AudioBuffer<float>& detector)
{
    const juce::ScopedNoDenormals noDenormals;

    const auto& s = settings;
    const auto sampleRate = dspRate.load (std::memory_order_relaxed);
    const auto attack = s.attackCoefficient;
    auto release = s.releaseCoefficient;
    const bool usePeak = s.usePeak;
    const bool useAutoRelease = s.autoRelease;

    meanInputLevel = 0.5f * inputLevel[1].load() + 0.5f * inputLevel[0].load();

    const auto numChannels = juce::jmin (2, detector.getNumChannels());

    if (numChannels == 0)
        return;

    const auto n = detector.getNumSamples();
    const auto threshold = s.threshold;
    const auto ratioAmount = s.ratioAmount;
    const auto kneeAmount = s.kneeAmount;
    const auto mode = s.mode;
    const auto window = s.window;
    const auto windowLength = juce::jmax (1, (int) window);
    const auto peakDecay = 1.0f - 1.0f / window;
    const bool feedback = s.feedback;
    const auto rate = s.historyRate;
    const auto historyInterval = rate > 0.0f ? juce::jmax (1, (int) (sampleRate / rate)) : 1;
    const bool playing = shared->getPlayHead().isPlaying();

    for (int k = 0; k < numChannels; ++k)
    {
        auto& curve = gainCurve[(size_t) k];
        auto& ring = windowRing[(size_t) k];
        auto& sum = windowSum[(size_t) k];
        auto& index = windowIndex[(size_t) k];
        auto& peak = peakLevel[(size_t) k];
        auto& env = envelope[(size_t) k];
        auto& counter = historyCounter[(size_t) k];

        if ((int) curve.size() < n)
            curve.resize ((size_t) n, 0.0f);

        // The window is compared as a whole number of samples, so a fractional "Window" does not
        // restart the running sum every block. Only this channel's sum restarts with its ring:
        // zeroing the other channel's sum while its ring keeps its squares would leave that sum
        // short of them for good.
        if ((int) ring.size() != windowLength)
        {
            ring.assign ((size_t) windowLength, 0.0f);
            index = 0;
            sum = 0.0f;
        }

        const auto* x = detector.getReadPointer (k);
        const auto ringSize = (float) ring.size();

        for (int i = 0; i < n; ++i)
        {
            const auto magnitude = std::abs (x[i]);

            peak = magnitude > peak ? magnitude : peak * peakDecay;

            const auto y = feedback ? magnitude * env : magnitude;
            const auto squared = y * y;

            sum = sum - ring[(size_t) index] + squared;
            ring[(size_t) index] = squared;
            index = (index + 1) % windowLength;

            // Once per turn of the ring the running sum is taken afresh, so rounding errors of
            // the additions and subtractions cannot pile up.
            if (index == 0)
                sum = sumOfSquares (ring);

            if (sum < 0.0f)
                sum = 0.0f;

            const auto rms = std::sqrt (sum / ringSize);

            if (useAutoRelease && rms > 0.0f)
            {
                const auto releaseTime = juce::jlimit (0.005f, 5000.0f, peak * 10.0f / rms * 2.0f);
                release = timeCoefficient (releaseTime, sampleRate);
            }

            const auto level = usePeak ? peak : rms;

            float coefficient = 0.0f;

            if (mode == downwardCompression || mode == upwardExpansion)
                coefficient = level > env ? attack : release;
            else if (mode == upwardCompression || mode == downwardExpansion)
                coefficient = level < env ? attack : release;

            env = level + coefficient * (env - level);

            const auto change = computeGain (env, threshold, ratioAmount, kneeAmount, mode);
            const auto gain = -change > -100.0f ? std::pow (10.0f, -change / 20.0f) : 0.0f;
            curve[(size_t) i] = gain;

            counter = (counter + 1) % historyInterval;

            if (counter == 0 && playing)
            {
                const auto levelValue = historyDb (rms);
                const auto gainValue = historyDb (gain);
                const auto outputValue = historyDb (gain * rms);
                levelHistory[(size_t) k].push (&levelValue, 1);
                gainHistory[(size_t) k].push (&gainValue, 1);
                outputHistory[(size_t) k].push (&outputValue, 1);
            }
        }
    }
}
