// The pitch-shift vocoder: a bin-centred sine moves an octave up or down, the output lags by the
// reported latency, and blocks of any size play the same gap-free stream.

#include <gtest/gtest.h>

#include "ModulatedEffectRig.h"
#include "effects/Vocoder.h"
#include "support/dsp/SpectrumTools.h"

#include <numeric>

using namespace fervor::test;

namespace
{
constexpr int analysisOrder = 15;

struct Shifted
{
    Channels out;
    int latency;
};

/** Runs a signal on channel 0 (channel 1 silent) through a vocoder prepared for the given block
    size, in blocks of blockSize. */
Shifted shift (const std::vector<float>& input, float semitones, double sampleRate, int preparedBlock, int blockSize)
{
    Vocoder vocoder;
    vocoder.getParam (Vocoder::pitchShiftIndex)->setPlainValue (semitones);
    EffectRig rig (vocoder, sampleRate, preparedBlock);
    auto out = rig.run ({ input, std::vector<float> (input.size()) }, blockSize);
    return { std::move (out), vocoder.getLatencySamples() };
}

std::vector<float> after (const std::vector<float>& s, int from)
{
    return std::vector<float> (s.begin() + from, s.end());
}

/** The frequency of bin k of the vocoder's frames at a rate and block size. */
double binCentre (int k, double sampleRate, int blockSize)
{
    return k * sampleRate / Vocoder::frameSizeFor (blockSize);
}
} // namespace

TEST (Vocoder, AnOctaveUpOrDownMovesABinCentredSineToTwiceOrHalfItsFrequency)
{
    const struct
    {
        double rate;
        int block;
        float semitones;
        double factor;
    } cases[] = {
        { 48000.0, 512, 12.0f, 2.0 },  { 48000.0, 512, -12.0f, 0.5 },
        { 44100.0, 441, 12.0f, 2.0 },  { 44100.0, 441, -12.0f, 0.5 },
        { 48000.0, 480, 12.0f, 2.0 },  { 48000.0, 480, -12.0f, 0.5 },
        { 48000.0, 1024, 12.0f, 2.0 }, { 48000.0, 1024, -12.0f, 0.5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.block) + " samples, " + std::to_string ((int) c.semitones) + " semitones");
        const auto f = binCentre (24, c.rate, c.block);
        const auto result = shift (sineWave (f, c.rate, 48000, 0.5), c.semitones, c.rate, c.block, c.block);
        const auto settled = after (result.out[0], result.latency + 4096);

        const auto power = synth_test::powerSpectrum (settled, analysisOrder);
        const auto total = std::accumulate (power.begin(), power.end(), 0.0);
        const auto share = [&] (double hz) { return synth_test::energyAround (power, hz, c.rate, analysisOrder, 8) / total; };

        EXPECT_NEAR (synth_test::peakFrequency (settled, c.rate, analysisOrder), f * c.factor, 3.0);
        EXPECT_GT (share (f * c.factor), 0.9);
        EXPECT_LT (share (f), 1.0e-3);

        // The level stays near that of the input (an octave up spreads a partial's bins apart,
        // which costs a few dB).
        EXPECT_NEAR (gainToDecibels (rmsOf (settled, 0, (int) settled.size()) / (0.5 / std::sqrt (2.0))), 0.0, 4.0);

        // The mono result is on both channels.
        EXPECT_EQ (result.out[0], result.out[1]);
    }
}

TEST (Vocoder, WithoutShiftTheOutputIsTheInputDelayedByTheLatency)
{
    const auto f = binCentre (10, 48000.0, 512) + 37.0;   // off the bin centres too
    const auto input = sineWave (f, 48000.0, 24000, 0.5);
    const auto result = shift (input, 0.0f, 48000.0, 512, 512);

    ASSERT_EQ (result.latency, Vocoder::frameSizeFor (512));

    double error = 0.0;
    for (int i = 8192; i < 24000; ++i)
        error = std::max (error, (double) std::abs (result.out[0][(size_t) i] - input[(size_t) (i - result.latency)]));

    EXPECT_LT (error, 0.02);
}

TEST (Vocoder, AnyBlockSizePlaysTheSameStreamWithoutGaps)
{
    // Prepared for 512 (frames of 512), played in blocks of other sizes, also changing ones: the
    // samples stream through one by one, so every way gives the same output, sample for sample.
    const auto input = whiteNoise (20000, 9, 0.5f);
    const auto whole = shift (input, 7.0f, 48000.0, 512, 512).out[0];

    for (const int blockSize : { 441, 480, 1, 7, 100, 333 })
    {
        SCOPED_TRACE (blockSize);
        EXPECT_EQ (shift (input, 7.0f, 48000.0, 512, blockSize).out[0], whole);
    }

    Vocoder vocoder;
    vocoder.getParam (Vocoder::pitchShiftIndex)->setPlainValue (7.0f);
    EffectRig rig (vocoder, 48000.0, 512);
    std::vector<float> varied;

    for (int pos = 0, k = 0; pos < (int) input.size(); ++k)
    {
        const auto n = std::min ((int) input.size() - pos, 1 + (k * 131) % 512);
        std::vector<float> part (input.begin() + pos, input.begin() + pos + n);
        const auto out = rig.run ({ part, part }, n);
        varied.insert (varied.end(), out[0].begin(), out[0].end());
        pos += n;
    }

    EXPECT_EQ (varied, whole);
}

TEST (Vocoder, ASteadyToneHasNoDropoutsAtAnyBlockSize)
{
    for (const int blockSize : { 441, 480, 64, 1000, 4096 })
    {
        SCOPED_TRACE (blockSize);
        const double rate = 44100.0;
        const auto f = binCentre (17, rate, blockSize);
        const auto result = shift (sineWave (f, rate, 66150, 0.5), 12.0f, rate, blockSize, blockSize);
        const auto& out = result.out[0];

        // Every window of 128 samples after the start keeps its level: no hole, no spike.
        const auto start = result.latency + Vocoder::frameSizeFor (blockSize);
        const auto mean = rmsOf (out, start, (int) out.size() - start);
        ASSERT_GT (mean, 0.2);

        for (int pos = start; pos + 128 <= (int) out.size(); pos += 128)
            ASSERT_NEAR (gainToDecibels (rmsOf (out, pos, 128) / mean), 0.0, 1.5) << pos;
    }
}

TEST (Vocoder, LoudNoiseAtAnyShiftStaysFiniteAndBounded)
{
    for (const float semitones : { -24.0f, -5.0f, 0.0f, 12.0f, 24.0f })
    {
        SCOPED_TRACE (semitones);
        const auto out = shift (whiteNoise (24000, 10, 1.0f), semitones, 48000.0, 480, 480).out[0];

        for (auto v : out)
            ASSERT_TRUE (std::isfinite (v) && std::abs (v) < 8.0f);
    }
}
