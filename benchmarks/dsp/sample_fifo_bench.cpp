#include <benchmark/benchmark.h>
#include "core/dsp/SampleFifo.h"

#include <vector>

// One block pushed by the audio thread and drained by the editor's timer, per iteration.
static void BM_SampleFifoPushPopBlock (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    SampleFifo fifo;
    fifo.setSize (4 * blockSize + 1);

    std::vector<float> in ((size_t) blockSize, 0.25f), out ((size_t) blockSize);

    for (auto _ : state)
    {
        fifo.push (in.data(), blockSize);
        benchmark::DoNotOptimize (fifo.pop (out.data(), blockSize));
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
}
BENCHMARK (BM_SampleFifoPushPopBlock)->Arg (64)->Arg (512)->Arg (1024);

// The common case of a FIFO nobody reads: every push finds it full and drops the block.
static void BM_SampleFifoPushWhenFull (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    SampleFifo fifo;
    std::vector<float> in ((size_t) blockSize, 0.25f);
    fifo.push (in.data(), blockSize);
    fifo.push (in.data(), blockSize);

    for (auto _ : state)
    {
        fifo.push (in.data(), blockSize);
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
}
BENCHMARK (BM_SampleFifoPushWhenFull)->Arg (512);

// A scope's fixed window: the most recent samples, whether read before or not.
static void BM_SampleFifoReadLastSamples (benchmark::State& state)
{
    const int count = (int) state.range (0);
    SampleFifo fifo;
    fifo.setSize (2 * count + 1);
    std::vector<float> in ((size_t) count, 0.5f), out ((size_t) count);

    for (auto _ : state)
    {
        fifo.push (in.data(), count);
        fifo.readLastSamples (out.data(), count);
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations() * count);
}
BENCHMARK (BM_SampleFifoReadLastSamples)->Arg (1024);
