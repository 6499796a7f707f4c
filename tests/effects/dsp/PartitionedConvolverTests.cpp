// The partitioned convolution against the plain sum of products: the same output to -100 dB for
// random responses that reach every partition size, at host blocks of 1, 7, 64, 512 and 4096
// samples, from the first sample (no latency) and after a change of response; and the real
// transform underneath it against a direct Fourier sum.

#include <gtest/gtest.h>
#include "effects/dsp/PartitionedConvolver.h"

#include <cmath>
#include <random>
#include <vector>

namespace
{
std::vector<float> noise (int n, unsigned seed, float amplitude)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-amplitude, amplitude);
    std::vector<float> v ((size_t) n);

    for (auto& x : v)
        x = dist (rng);

    return v;
}

/** A decaying random response, as a room's. */
std::vector<float> randomResponse (int n, unsigned seed)
{
    auto h = noise (n, seed, 1.0f);

    for (int i = 0; i < n; ++i)
        h[(size_t) i] *= std::exp (-3.0f * (float) i / (float) n);

    return h;
}

std::vector<double> directConvolution (const std::vector<float>& h, const std::vector<float>& x)
{
    std::vector<double> y (x.size(), 0.0);

    for (size_t i = 0; i < x.size(); ++i)
        for (size_t k = 0; k < h.size() && k <= i; ++k)
            y[i] += (double) h[k] * x[i - k];

    return y;
}

/** The largest error against the expected output, in dB of the expected output's peak. */
double errorDb (const std::vector<float>& out, const std::vector<double>& expected)
{
    double worst = 0.0, peak = 0.0;

    for (size_t i = 0; i < out.size(); ++i)
    {
        worst = std::max (worst, std::abs (out[i] - expected[i]));
        peak = std::max (peak, std::abs (expected[i]));
    }

    return 20.0 * std::log10 (std::max (worst, 1.0e-30) / peak);
}

void runInBlocks (PartitionedConvolver& convolver, const float* in, float* out, int n, int blockSize)
{
    for (int start = 0; start < n; start += blockSize)
        convolver.process (in + start, out + start, std::min (blockSize, n - start));
}
} // namespace

TEST (PartitionedConvolver, EqualsTheDirectConvolutionAtEveryBlockSize)
{
    // 20000 taps reach the direct head and partitions of 128, 1024 and 8192 samples.
    const auto first = randomResponse (20000, 1);
    const auto second = randomResponse (3000, 2);
    const int length = 24000;
    const auto input = noise (length, 3, 0.5f);
    const auto afterChange = noise (length / 2, 4, 0.5f);

    const auto expectedFirst = directConvolution (first, input);
    const auto expectedSecond = directConvolution (second, afterChange);

    for (const int blockSize : { 1, 7, 64, 512, 4096 })
    {
        SCOPED_TRACE ("blocks of " + std::to_string (blockSize));
        PartitionedConvolver convolver;
        convolver.setResponse (first.data(), (int) first.size());

        std::vector<float> out ((size_t) length);
        runInBlocks (convolver, input.data(), out.data(), length, blockSize);
        EXPECT_LT (errorDb (out, expectedFirst), -100.0);

        // A new response starts from silence, at once.
        convolver.setResponse (second.data(), (int) second.size());
        std::vector<float> changed (afterChange.size());
        runInBlocks (convolver, afterChange.data(), changed.data(), (int) afterChange.size(), blockSize);
        EXPECT_LT (errorDb (changed, expectedSecond), -100.0);

        // In place, after a reset, the same again.
        convolver.reset();
        auto inPlace = afterChange;
        runInBlocks (convolver, inPlace.data(), inPlace.data(), (int) inPlace.size(), blockSize);
        EXPECT_LT (errorDb (inPlace, expectedSecond), -100.0);
    }
}

TEST (PartitionedConvolver, ShortResponsesAndSilence)
{
    const auto input = noise (3000, 5, 0.5f);

    for (const int taps : { 1, 5, 128, 129, 300, 1100 })
    {
        SCOPED_TRACE (std::to_string (taps) + " taps");
        const auto h = randomResponse (taps, 6);
        PartitionedConvolver convolver;
        convolver.setResponse (h.data(), taps);
        std::vector<float> out (input.size());
        runInBlocks (convolver, input.data(), out.data(), (int) input.size(), 100);
        EXPECT_LT (errorDb (out, directConvolution (h, input)), -100.0);
    }

    PartitionedConvolver empty;
    std::vector<float> out (input.size(), 1.0f);
    empty.process (input.data(), out.data(), (int) input.size());

    for (auto v : out)
        ASSERT_EQ (v, 0.0f);
}

TEST (RealFft, MatchesTheFourierSumAndComesBack)
{
    for (const int size : { 4, 8, 16, 128, 1024 })
    {
        SCOPED_TRACE ("size " + std::to_string (size));
        RealFft fft (size);
        const auto x = noise (size, 7, 1.0f);
        std::vector<float> re ((size_t) fft.getNumBins()), im ((size_t) fft.getNumBins());
        fft.forward (x.data(), re.data(), im.data());

        double worst = 0.0;

        for (int k = 0; k <= size / 2; ++k)
        {
            double sumRe = 0.0, sumIm = 0.0;

            for (int n = 0; n < size; ++n)
            {
                const auto angle = -2.0 * 3.14159265358979323846 * k * n / size;
                sumRe += x[(size_t) n] * std::cos (angle);
                sumIm += x[(size_t) n] * std::sin (angle);
            }

            worst = std::max ({ worst, std::abs (sumRe - re[(size_t) k]), std::abs (sumIm - im[(size_t) k]) });
        }

        EXPECT_LT (worst, 1.0e-4 * std::sqrt ((double) size));

        std::vector<float> back ((size_t) size);
        fft.inverse (re.data(), im.data(), back.data());

        for (int n = 0; n < size; ++n)
            ASSERT_NEAR (back[(size_t) n] / (size / 2), x[(size_t) n], 1.0e-5) << n;
    }
}
