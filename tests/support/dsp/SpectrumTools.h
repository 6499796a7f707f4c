#pragma once

#include "support/dsp/Fft.h"

#include <cmath>
#include <vector>

/** Measuring tools for the synth tests: windowed power spectra and the energy of a signal that does
    not belong to a given harmonic series (aliasing). */
namespace synth_test
{
/** Power spectrum (|X|^2 per bin, bins 0 .. size / 2) of the first 2^order samples, Hann window. */
inline std::vector<double> powerSpectrum (const std::vector<float>& signal, int order)
{
    const int size = 1 << order;
    std::vector<double> windowed ((size_t) size, 0.0);

    for (int i = 0; i < size && i < (int) signal.size(); ++i)
    {
        const double w = 0.5 - 0.5 * std::cos (2.0 * M_PI * i / (size - 1));
        windowed[(size_t) i] = signal[(size_t) i] * w;
    }

    auto power = fervor::test::magnitudeSpectrum (windowed, order);
    for (auto& p : power)
        p *= p;
    return power;
}

inline double binOf (double frequency, double sampleRate, int order)
{
    return frequency / sampleRate * (double) (1 << order);
}

/** Share of the spectrum's energy (above 20 Hz) lying more than 'guard' bins away from every
    harmonic of f0 below the Nyquist frequency: the aliased, non-harmonic part. */
inline double nonHarmonicShare (const std::vector<float>& signal, double f0, double sampleRate,
                                int order = 15, int guard = 4)
{
    const auto power = powerSpectrum (signal, order);
    const double harmonicSpacing = binOf (f0, sampleRate, order);
    const int firstBin = (int) std::ceil (binOf (20.0, sampleRate, order));

    double total = 0.0, outside = 0.0;
    for (int k = firstBin; k < (int) power.size(); ++k)
    {
        total += power[(size_t) k];
        const double nearest = std::round (k / harmonicSpacing) * harmonicSpacing;
        if (std::abs (k - nearest) > guard)
            outside += power[(size_t) k];
    }
    return total > 0.0 ? outside / total : 0.0;
}

/** Energy within 'guard' bins of a frequency. */
inline double energyAround (const std::vector<double>& power, double frequency, double sampleRate,
                            int order, int guard = 4)
{
    const auto centre = (int) std::round (binOf (frequency, sampleRate, order));
    double sum = 0.0;
    for (int k = std::max (0, centre - guard); k <= centre + guard && k < (int) power.size(); ++k)
        sum += power[(size_t) k];
    return sum;
}

/** Frequency of the strongest bin above 20 Hz. */
inline double peakFrequency (const std::vector<float>& signal, double sampleRate, int order = 15)
{
    const auto power = powerSpectrum (signal, order);
    const int firstBin = (int) std::ceil (binOf (20.0, sampleRate, order));
    int best = firstBin;
    for (int k = firstBin; k < (int) power.size(); ++k)
        if (power[(size_t) k] > power[(size_t) best])
            best = k;
    return best * sampleRate / (double) (1 << order);
}

inline double rms (const float* data, int n)
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += (double) data[i] * data[i];
    return n > 0 ? std::sqrt (sum / n) : 0.0;
}

inline double largestStep (const float* data, int n)
{
    double largest = 0.0;
    for (int i = 1; i < n; ++i)
        largest = std::max (largest, (double) std::abs (data[i] - data[i - 1]));
    return largest;
}
} // namespace synth_test
