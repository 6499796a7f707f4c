// Modulated-effect building blocks: cost per stereo output sample of the varispeed resampler's
// stretched read at the speeds the stutter uses most (unit, half, double, reversed), and of the
// modulated-delay ring read under a swept rate.

#include "effects/dsp/VarispeedResampler.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr int blockSize = 512;
constexpr int sourceLength = 48000;

juce::AudioBuffer<float> noiseSource()
{
    std::mt19937 rng (3);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    juce::AudioBuffer<float> source (2, sourceLength);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < sourceLength; ++i)
            source.setSample (ch, i, dist (rng));

    return source;
}

/** One block of output per iteration; the read position starts over when the next block would
    leave the source. */
void stretchedRead (benchmark::State& state, float speed)
{
    const auto source = noiseSource();
    juce::AudioBuffer<float> out (2, blockSize);
    juce::Array<float> increments;
    increments.insertMultiple (0, speed, blockSize);

    VarispeedResampler resampler;
    resampler.prepare (48000.0);

    const float firstPosition = speed < 0.0f ? (float) sourceLength - 2.0f : 1.0f;
    const float travel = std::abs (speed) * blockSize + 2.0f;
    float position = firstPosition;

    for (auto _ : state)
    {
        if (speed > 0.0f ? position + travel >= sourceLength : position - travel < 0.0f)
            position = firstPosition;

        out.clear();
        position = resampler.processStretched (source, out, increments, position);
        benchmark::DoNotOptimize (out.getReadPointer (0));
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
}

void BM_StretchedReadUnitSpeed (benchmark::State& state)    { stretchedRead (state, 1.0f); }
void BM_StretchedReadHalfSpeed (benchmark::State& state)    { stretchedRead (state, 0.5f); }
void BM_StretchedReadDoubleSpeed (benchmark::State& state)  { stretchedRead (state, 2.0f); }
void BM_StretchedReadReversed (benchmark::State& state)     { stretchedRead (state, -1.0f); }

/** A chorus-like read: the rate swings around 1 by an LFO. */
void BM_ModulatedRingRead (benchmark::State& state)
{
    const auto ring = noiseSource();
    juce::AudioBuffer<float> out (2, blockSize);
    std::vector<float> rates ((size_t) blockSize);

    for (int k = 0; k < blockSize; ++k)
        rates[(size_t) k] = 1.0f + 0.01f * (float) std::sin (6.283185307179586 * k / blockSize);

    const float* ratePointers[] = { rates.data(), rates.data() };
    float starts[] = { 1000.25f, 1000.5f };
    VarispeedResampler resampler;

    for (auto _ : state)
    {
        resampler.readVarispeed (ring, out, ratePointers, starts, blockSize);
        benchmark::DoNotOptimize (out.getReadPointer (0));
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
}
} // namespace

BENCHMARK (BM_StretchedReadUnitSpeed);
BENCHMARK (BM_StretchedReadHalfSpeed);
BENCHMARK (BM_StretchedReadDoubleSpeed);
BENCHMARK (BM_StretchedReadReversed);
BENCHMARK (BM_ModulatedRingRead);
