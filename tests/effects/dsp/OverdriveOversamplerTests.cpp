// The overdrive's harmonic stages: the polynomials' harmonics come out at their levels, silence
// stays silent, a stage without a factor passes the block bit for bit, and harmonics above the
// caller's Nyquist frequency are removed instead of folding back (compared with the same
// polynomial applied at the caller's rate).

#include "effects/dsp/OverdriveOversampler.h"
#include "support/dsp/SpectrumTools.h"

#include <gtest/gtest.h>

namespace
{
using synth_test::binOf;
using synth_test::energyAround;
using synth_test::powerSpectrum;

constexpr double rate = 48000.0;
constexpr int order = 15;
constexpr int length = 1 << order;

std::vector<float> sine (double frequency, double amplitude, int numSamples)
{
    std::vector<float> s ((size_t) numSamples);

    for (int i = 0; i < numSamples; ++i)
        s[(size_t) i] = (float) (amplitude * std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate));

    return s;
}

/** The signal through a stage of the factor, in blocks of the given size; the first 4096 output
    samples (the filters settling) are dropped. */
std::vector<float> throughStage (int factor, const std::vector<float>& in, int blockSize = 512)
{
    OverdriveOversampler stage;
    stage.setFactor (factor);
    std::vector<float> out (in);
    juce::AudioBuffer<float> block (1, blockSize);

    for (int pos = 0; pos < (int) in.size(); pos += blockSize)
    {
        const int n = std::min (blockSize, (int) in.size() - pos);
        block.setSize (1, n, false, false, true);
        block.copyFrom (0, 0, in.data() + pos, n);
        stage.process (block);
        std::copy (block.getReadPointer (0), block.getReadPointer (0) + n, out.begin() + pos);
    }

    return { out.begin() + 4096, out.end() };
}

/** The amplitude of a sine component from the Hann-windowed power spectrum: a sine of
    amplitude A puts 3 N^2 A^2 / 32 into the bins around its frequency. */
double amplitudeAt (const std::vector<double>& power, double frequency)
{
    const double energy = energyAround (power, frequency, rate, order);
    return std::sqrt (energy * 32.0 / (3.0 * (double) length * (double) length));
}

/** The energy (above 20 Hz) more than a few bins away from every harmonic of f0 below the Nyquist
    frequency, in dB relative to a full-scale sine. */
double aliasLevelDb (const std::vector<float>& signal, double f0)
{
    const auto power = powerSpectrum (signal, order);
    const double spacing = binOf (f0, rate, order);
    double outside = 0.0;

    for (int k = (int) std::ceil (binOf (20.0, rate, order)); k < (int) power.size(); ++k)
        if (std::abs (k - std::round (k / spacing) * spacing) > 4.0)
            outside += power[(size_t) k];

    return 10.0 * std::log10 (outside * 32.0 / (3.0 * (double) length * (double) length) + 1.0e-30);
}

TEST (OverdriveOversampler, SilenceStaysSilentAndNoFactorPassesTheBlockUnchanged)
{
    for (int factor = 2; factor <= 5; ++factor)
    {
        const auto out = throughStage (factor, std::vector<float> (8192, 0.0f));
        EXPECT_TRUE (std::all_of (out.begin(), out.end(), [] (float v) { return v == 0.0f; })) << factor;
    }

    OverdriveOversampler unset;
    juce::AudioBuffer<float> block (2, 64);
    const auto noise = sine (1234.5, 0.7, 64);
    block.copyFrom (0, 0, noise.data(), 64);
    block.copyFrom (1, 0, noise.data(), 64);
    unset.process (block);

    for (int i = 0; i < 64; ++i)
        ASSERT_EQ (block.getSample (1, i), noise[(size_t) i]);
}

TEST (OverdriveOversampler, ThePolynomialsGiveTheirHarmonicsAtTheirLevels)
{
    // 2 s^2 = A^2 (1 - cos 2wt); 4 s^3 = A^3 (3 sin wt - sin 3wt);
    // 8 s^4 - 8 s^2 = A^4 (3 - 4 cos 2wt + cos 4wt) - 4 A^2 (1 - cos 2wt);
    // 16 s^5 - 20 s^3 = A^5 (10 sin wt - 5 sin 3wt + sin 5wt) - 5 A^3 (3 sin wt - sin 3wt).
    constexpr double a = 0.8, f0 = 1000.0;
    const double a2 = a * a, a3 = a2 * a, a4 = a3 * a, a5 = a4 * a;

    struct Case
    {
        int factor;
        std::vector<double> harmonics;   // amplitudes of harmonics 1..5
    };

    const Case cases[] = {
        { 2, { 0.0, a2, 0.0, 0.0, 0.0 } },
        { 3, { 3.0 * a3, 0.0, a3, 0.0, 0.0 } },
        { 4, { 0.0, 4.0 * a4 - 4.0 * a2, 0.0, a4, 0.0 } },
        { 5, { 10.0 * a5 - 15.0 * a3, 0.0, 5.0 * a5 - 5.0 * a3, 0.0, a5 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.factor);
        const auto power = powerSpectrum (throughStage (c.factor, sine (f0, a, length + 4096)), order);

        for (int h = 1; h <= 5; ++h)
        {
            // Within the pass band's ripple, which the polynomial multiplies.
            const auto expected = std::abs (c.harmonics[(size_t) h - 1]);
            EXPECT_NEAR (amplitudeAt (power, h * f0), expected, 0.01 + 0.04 * expected) << "harmonic " << h;
        }
    }
}

TEST (OverdriveOversampler, AliasingIsFarBelowTheSameShaperAtTheCallersRate)
{
    // Input frequencies (moved onto analysis bins) whose top harmonic lies above the Nyquist frequency and would fold back.
    const std::pair<int, double> cases[] = { { 2, 15000.0 }, { 3, 9000.0 }, { 4, 7000.0 }, { 5, 7000.0 } };

    for (const auto& [factor, nominal] : cases)
    {
        SCOPED_TRACE (factor);
        // On a bin of the analysis, so the window spreads no energy beyond the neighbouring bins.
        const double f0 = std::round (binOf (nominal, rate, order)) * rate / (double) length;
        const auto in = sine (f0, 0.8, length + 4096);

        std::vector<float> naive (in.begin() + 4096, in.end());
        for (auto& v : naive)
            v = (float) OverdriveOversampler::shape (factor, v);

        const auto oversampled = throughStage (factor, in, 480);
        const double naiveDb = aliasLevelDb (naive, f0);
        const double oversampledDb = aliasLevelDb (oversampled, f0);

        EXPECT_GT (naiveDb, -20.0);                 // the naive shaper does alias here
        EXPECT_LT (oversampledDb, naiveDb - 30.0);
        EXPECT_LT (oversampledDb, -45.0);
    }
}
} // namespace
