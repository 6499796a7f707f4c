// Filter kit: cost per sample (one stereo frame) of the RBJ low-pass as the filter stage runs
// it (smoothed, direct form I), while steady and while gliding, against the plain design.

#include "BenchSignals.h"
#include "effects/dsp/Dsp.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
using bench::blockSize;
using bench::StereoBlock;

/** Runs the filter over the same block for every iteration, with no parameter change. */
template <class FilterType>
void runSteady (benchmark::State& state, FilterType& filter)
{
    StereoBlock block;

    for (auto _ : state)
    {
        filter.process (blockSize, block.ptrs.data());
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
}

template <class FilterType>
void configure (FilterType& f)
{
    f.setParam (0, 48000.0);
    f.setParam (1, 1000.0);
    f.setParam (2, 0.7071);
    f.reset();
}

void BM_RbjLowPass_Plain (benchmark::State& state)
{
    Dsp::FilterDesign<Dsp::RBJ::Design::LowPass, 2, Dsp::DirectFormI> filter;
    configure (filter);
    runSteady (state, filter);
}

void BM_SmoothedRbjLowPass_Steady (benchmark::State& state)
{
    Dsp::SmoothedFilterDesign<Dsp::RBJ::Design::LowPass, 2, Dsp::DirectFormI> filter (1024);
    configure (filter);
    runSteady (state, filter);
}

/** A new cutoff every block, as the filter stage's sweep does: every sample is in a glide. */
void BM_SmoothedRbjLowPass_Gliding (benchmark::State& state)
{
    Dsp::SmoothedFilterDesign<Dsp::RBJ::Design::LowPass, 2, Dsp::DirectFormI> filter (1024);
    configure (filter);
    StereoBlock block;
    bool up = false;

    for (auto _ : state)
    {
        filter.setParam (1, (up = ! up) ? 4000.0 : 500.0);
        filter.process (blockSize, block.ptrs.data());
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
}
} // namespace

BENCHMARK (BM_RbjLowPass_Plain);
BENCHMARK (BM_SmoothedRbjLowPass_Steady);
BENCHMARK (BM_SmoothedRbjLowPass_Gliding);
