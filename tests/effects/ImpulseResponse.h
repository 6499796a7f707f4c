#pragma once

// The frequency response of a whole processor: an impulse run through its full audio callback,
// read back by an FFT over every bin or by a DFT at single frequencies.

#include "CompressorTestRig.h"
#include "support/dsp/FilterMeasurement.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <complex>
#include <vector>

namespace fervor::test
{
struct ImpulseResponse
{
    std::vector<float> samples;   // channel 0 of the output
    double sampleRate = 48000.0;
    double amplitude = 1.0;       // of the impulse

    /** The complex gain at one frequency. */
    std::complex<double> at (double frequency) const
    {
        return dftBin (samples, frequency, sampleRate, 0, (int) samples.size()) / amplitude;
    }

    double dbAt (double frequency) const { return toDb (std::abs (at (frequency))); }

    /** The largest distance from 0 dB over the FFT bins from low to high Hz. */
    double largestDeviationDb (double low, double high) const
    {
        const auto order = juce::roundToInt (std::log2 ((double) samples.size()));
        const auto size = (size_t) 1 << order;
        std::vector<float> data (2 * size, 0.0f);
        std::copy (samples.begin(), samples.begin() + (std::ptrdiff_t) size, data.begin());

        juce::dsp::FFT (order).performFrequencyOnlyForwardTransform (data.data());

        const auto binHz = sampleRate / (double) size;
        double largest = 0.0;

        for (auto bin = (size_t) std::ceil (low / binHz); (double) bin * binHz <= high; ++bin)
            largest = std::max (largest, std::abs (toDb ((double) data[bin] / amplitude)));

        return largest;
    }
};

/** Runs a stereo impulse (then silence) through the processor in blocks; length is a power of two
    long enough for the response to have died away. */
inline ImpulseResponse measureImpulseResponse (juce::AudioProcessor& processor, double sampleRate, int blockSize,
                                               float amplitude = 0.5f, int length = 1 << 14)
{
    Channels input (2, std::vector<float> ((size_t) length, 0.0f));
    input[0][0] = input[1][0] = amplitude;
    auto out = runInBlocks (processor, input, blockSize);
    return { std::move (out[0]), sampleRate, (double) amplitude };
}
} // namespace fervor::test
