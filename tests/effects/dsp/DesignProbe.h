#pragma once

// Probes for filter designs: responses in dB, phase-slope group delay, the prewarped frequency
// scale, sine measurements through a design's processing, and the steps and levels of a signal.

#include "effects/dsp/Dsp.h"
#include "support/dsp/Noise.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <utility>
#include <vector>

namespace dsp_probe
{
using Channels = std::vector<std::vector<float>>;

/** A setting of the slot that carries a parameter id. */
using Setting = std::pair<Dsp::ParamID, double>;

inline double toDb (double gain)
{
    return 20.0 * std::log10 (std::max (gain, 1.0e-300));
}

inline double powerToDb (double power)
{
    return 10.0 * std::log10 (std::max (power, 1.0e-300));
}

/** The response of a design at a frequency in Hz, in dB. */
inline double levelDb (const Dsp::Filter& f, double hz, double sampleRate)
{
    return toDb (std::abs (f.response (hz / sampleRate)));
}

/** tan (pi f / fs): the analogue frequency that the bilinear transform maps to f. */
inline double prewarp (double hz, double sampleRate)
{
    return std::tan (Dsp::doublePi * hz / sampleRate);
}

/** The digital frequency that a prewarped frequency maps to. */
inline double unwarp (double w, double sampleRate)
{
    return std::atan (w) * sampleRate / Dsp::doublePi;
}

/** Group delay in samples, from the slope of the phase around hz. */
inline double groupDelay (const Dsp::Filter& f, double hz, double sampleRate)
{
    const double d = 1.0e-3 * std::max (hz, 1.0);
    const auto ratio = f.response ((hz + d) / sampleRate) / f.response ((hz - d) / sampleRate);
    return -std::arg (ratio) / (2.0 * Dsp::doublePi * 2.0 * d / sampleRate);
}

inline void apply (Dsp::Filter& f, const std::vector<Setting>& settings)
{
    for (const auto& [id, value] : settings)
        f.setParamById (id, value);
}

/** Frequencies from lo to hi in equal steps on a log scale. */
inline std::vector<double> logSpaced (double lo, double hi, int count)
{
    std::vector<double> result;

    for (int i = 0; i < count; ++i)
        result.push_back (lo * std::pow (hi / lo, i / (double) (count - 1)));

    return result;
}

/** The largest and smallest level in dB over a frequency grid. */
inline std::pair<double, double> levelRange (const Dsp::Filter& f, const std::vector<double>& hz, double sampleRate)
{
    double lo = HUGE_VAL, hi = -HUGE_VAL;

    for (double h : hz)
    {
        const double l = levelDb (f, h, sampleRate);
        lo = std::min (lo, l);
        hi = std::max (hi, l);
    }

    return { lo, hi };
}

/** The highest (or lowest) level in dB between lo and hi Hz: the best of a log-spaced grid,
    refined by a golden-section search between its neighbours, so that narrow ripple peaks are
    found to their top. */
inline double extremeLevelDb (const Dsp::Filter& f, double lo, double hi, bool highest, double sampleRate, int gridPoints = 4000)
{
    const auto grid = logSpaced (lo, hi, gridPoints);
    const double sign = highest ? 1.0 : -1.0;
    auto value = [&] (double hz) { return sign * levelDb (f, hz, sampleRate); };

    size_t best = 0;

    for (size_t i = 1; i < grid.size(); ++i)
        if (value (grid[i]) > value (grid[best]))
            best = i;

    double a = grid[best > 0 ? best - 1 : 0], b = grid[std::min (best + 1, grid.size() - 1)];
    const double ratio = (std::sqrt (5.0) - 1.0) / 2.0;

    for (int step = 0; step < 100; ++step)
    {
        const double c = b - ratio * (b - a), d = a + ratio * (b - a);

        if (value (c) > value (d))
            b = d;
        else
            a = c;
    }

    return sign * std::max (value (grid[best]), value ((a + b) / 2));
}

inline std::vector<float> makeSine (double hz, double sampleRate, int numSamples, double amplitude = 0.5)
{
    std::vector<float> s ((size_t) numSamples);

    for (int i = 0; i < numSamples; ++i)
        s[(size_t) i] = (float) (amplitude * std::sin (2.0 * Dsp::doublePi * hz * i / sampleRate));

    return s;
}

inline std::vector<float> makeNoise (int numSamples, unsigned seed = 77, float amplitude = 0.5f)
{
    return fervor::test::uniformNoise (numSamples, seed, amplitude);
}

/** Runs every channel through the filter in blocks, from sample start to end (-1: the end). */
inline void process (Dsp::Filter& f, Channels& channels, int blockSize, int start = 0, int end = -1)
{
    const int total = end < 0 ? (int) channels[0].size() : end;
    std::vector<float*> pointers (channels.size());

    for (int pos = start; pos < total; pos += blockSize)
    {
        const int n = std::min (blockSize, total - pos);

        for (size_t c = 0; c < channels.size(); ++c)
            pointers[c] = channels[c].data() + pos;

        f.process (n, pointers.data());
    }
}

/** The complex gain at hz measured by running a sine through every channel of the filter and
    comparing output and input over whole cycles once the filter has settled. */
inline std::complex<double> measureGain (Dsp::Filter& f, double hz, double sampleRate, double settleSeconds = 0.25)
{
    const double period = sampleRate / hz;
    const int settle = (int) (sampleRate * settleSeconds);
    const int window = (int) std::round (std::max (1.0, std::round (sampleRate * 0.1 / period)) * period);
    const auto input = makeSine (hz, sampleRate, settle + window);
    Channels channels ((size_t) f.getNumChannels(), input);

    f.reset();
    process (f, channels, 512);

    auto bin = [&] (const std::vector<float>& s)
    {
        std::complex<double> sum;

        for (int i = settle; i < settle + window; ++i)
            sum += (double) s[(size_t) i] * std::polar (1.0, -2.0 * Dsp::doublePi * hz * i / sampleRate);

        return sum;
    };

    return bin (channels.back()) / bin (input);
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

} // namespace dsp_probe
