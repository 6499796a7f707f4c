#pragma once

// Measuring helpers for filter tests: sine and noise signals, block-wise processing, the
// steady-state complex gain of a filter at one frequency, levels and the largest step.

#include "effects/dsp/Dsp.h"
#include "support/dsp/Noise.h"

#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace fervor::test
{
using Channels = std::vector<std::vector<float>>;

inline std::vector<float> makeSine (double frequency, double sampleRate, int numSamples, double amplitude = 0.5)
{
    std::vector<float> s ((size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
        s[(size_t) i] = (float) (amplitude * std::sin (2.0 * Dsp::doublePi * frequency * i / sampleRate));
    return s;
}

inline std::vector<float> makeNoise (int numSamples, unsigned seed = 1234, float amplitude = 0.5f)
{
    return fervor::test::uniformNoise (numSamples, seed, amplitude);
}

/** The same signal on each of numChannels channels. */
inline Channels replicate (const std::vector<float>& signal, int numChannels)
{
    return Channels ((size_t) numChannels, signal);
}

/** Runs the channels through the filter in blocks of blockSize, from sample start to end. */
inline void processInBlocks (Dsp::Filter& filter, Channels& channels, int blockSize, int start = 0, int end = -1)
{
    const int total = end < 0 ? (int) channels[0].size() : end;
    std::vector<float*> ptrs (channels.size());

    for (int pos = start; pos < total; pos += blockSize)
    {
        const int n = std::min (blockSize, total - pos);
        for (size_t c = 0; c < channels.size(); ++c)
            ptrs[c] = channels[c].data() + pos;
        filter.process (n, ptrs.data());
    }
}

/** One DFT bin of a signal over [start, start + length). */
inline std::complex<double> dftBin (const std::vector<float>& s, double frequency, double sampleRate, int start, int length)
{
    std::complex<double> sum;
    for (int i = start; i < start + length; ++i)
        sum += (double) s[(size_t) i] * std::polar (1.0, -2.0 * Dsp::doublePi * frequency * i / sampleRate);
    return sum;
}

/** The filter's steady-state complex gain at one frequency, measured by running a sine
    through every channel (after a reset) and comparing output with input over a whole number
    of cycles once the filter has settled. */
inline std::complex<double> measureGain (Dsp::Filter& filter, double frequency, double sampleRate)
{
    const double period = sampleRate / frequency;
    const int settle = (int) (sampleRate * 0.5);
    const int window = (int) std::round (std::max (1.0, std::round (sampleRate * 0.5 / period)) * period);
    const int total = settle + window;

    const auto input = makeSine (frequency, sampleRate, total);
    auto channels = replicate (input, filter.getNumChannels());

    filter.reset();
    processInBlocks (filter, channels, 512);

    return dftBin (channels[0], frequency, sampleRate, settle, window)
         / dftBin (input, frequency, sampleRate, settle, window);
}

inline double toDb (double gain)
{
    return 20.0 * std::log10 (std::max (gain, 1.0e-12));
}

inline double rms (const std::vector<float>& s, int start, int length)
{
    double sum = 0.0;
    for (int i = start; i < start + length; ++i)
        sum += (double) s[(size_t) i] * s[(size_t) i];
    return std::sqrt (sum / std::max (1, length));
}

/** The largest sample-to-sample difference in [start, start + length). */
inline double largestStep (const std::vector<float>& s, int start, int length)
{
    double largest = 0.0;
    for (int i = std::max (1, start); i < start + length; ++i)
        largest = std::max (largest, (double) std::abs (s[(size_t) i] - s[(size_t) i - 1]));
    return largest;
}

} // namespace fervor::test
