// The step-correction mixer alone: the corrections of a band-limited square (jumps) or triangle
// (slope changes) at a given pitch and overtone depth, mixed into 512-sample blocks.
// ns_per_sample is the mixer's processor time per output sample; live is the mean number of corrections
// pending at the start of a block.

#include "ReferenceVoice.h"

#include "synth/dsp/BlepCorrector.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace
{
constexpr int blockSize = 512;
constexpr double sampleRate = 48000.0;

void BM_BlepCorrectorMix (benchmark::State& state)
{
    const bool ramps = state.range (0) != 0;
    const auto frequency = (double) state.range (1);
    const auto depth = (float) state.range (2);

    BlepCorrector corrector;
    corrector.setScale ((float) (2.0 * frequency / sampleRate) * depth);

    // Two discontinuities per period, alternating in sign, at fractional sample times.
    const double spacing = sampleRate / frequency / 2.0;
    const float slope = (float) (4.0 * frequency / sampleRate);
    double next = 0.37;
    float sign = 1.0f;
    double live = 0.0;

    std::vector<float> block ((size_t) blockSize);
    const bench::LoopTimer timer;

    for (auto _ : state)
    {
        std::fill (block.begin(), block.end(), 0.0f);
        live += corrector.getNumPending();

        for (; next < (double) blockSize; next += spacing, sign = -sign)
        {
            const auto position = (float) -next;
            corrector.addCorrection (ramps ? BlepCorrection { position, 0.0f, 0.0f, 2.0f * sign * slope }
                                           : BlepCorrection { position, 0.0f, 2.0f * sign, 0.0f });
        }
        next -= (double) blockSize;

        corrector.processBlock (block.data(), blockSize);
        benchmark::DoNotOptimize (block.data());
        benchmark::ClobberMemory();
    }

    const auto samples = (double) state.iterations() * blockSize;
    state.counters["ns_per_sample"] = timer.elapsedNanos() / samples;
    state.counters["live"] = live / (double) std::max<benchmark::IterationCount> (1, state.iterations());
    state.SetItemsProcessed ((int64_t) samples);
}
} // namespace

BENCHMARK (BM_BlepCorrectorMix)
    ->ArgNames ({ "ramps", "hz", "depth" })
    ->ArgsProduct ({ { 0, 1 }, { 130, 470, 1200 }, { 4 } })
    ->Args ({ 0, 3520, 128 })
    ->Args ({ 1, 3520, 128 });
