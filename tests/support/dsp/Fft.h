#pragma once

#include <cmath>
#include <complex>
#include <vector>

/** A plain radix-2 FFT for measuring test signals, so the DSP layer's tests need no more of JUCE
    than the layer itself. */
namespace fervor::test
{
/** In-place forward transform; the size must be a power of two. */
inline void fft (std::vector<std::complex<double>>& x)
{
    const size_t n = x.size();

    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;

        if (i < j)
            std::swap (x[i], x[j]);
    }

    for (size_t length = 2; length <= n; length <<= 1)
    {
        const double angle = -2.0 * M_PI / (double) length;
        const std::complex<double> step (std::cos (angle), std::sin (angle));

        for (size_t start = 0; start < n; start += length)
        {
            std::complex<double> w (1.0, 0.0);

            for (size_t k = 0; k < length / 2; ++k)
            {
                const auto even = x[start + k];
                const auto odd = x[start + k + length / 2] * w;
                x[start + k] = even + odd;
                x[start + k + length / 2] = even - odd;
                w *= step;
            }
        }
    }
}

/** Magnitudes |X[k]| of a real signal, bins 0 .. size / 2 (the signal is zero-padded or cut to
    2^order samples). */
inline std::vector<double> magnitudeSpectrum (const std::vector<double>& signal, int order)
{
    const size_t size = (size_t) 1 << order;
    std::vector<std::complex<double>> data (size);

    for (size_t i = 0; i < size && i < signal.size(); ++i)
        data[i] = signal[i];

    fft (data);

    std::vector<double> magnitudes (size / 2 + 1);
    for (size_t k = 0; k < magnitudes.size(); ++k)
        magnitudes[k] = std::abs (data[k]);
    return magnitudes;
}
} // namespace fervor::test
