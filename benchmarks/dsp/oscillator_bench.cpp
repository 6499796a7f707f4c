// Oscillator cost per sample: every shape, naive against band-limited, at a low and a high pitch.
// items_per_second is samples per second; the time per iteration covers one 512-sample block; the
// render benchmarks also give the ratio to one reference voice (ReferenceVoice.h).

#include "ReferenceVoice.h"

#include "synth/dsp/WaveGenerator.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int blockSize = 512;
constexpr double sampleRate = 48000.0;

void BM_WaveGeneratorRender (benchmark::State& state)
{
    const auto shape = (int) state.range (0);
    const auto mode = (int) state.range (1);
    const auto frequency = (double) state.range (2);

    WaveGenerator generator;
    generator.prepare (sampleRate, blockSize);
    generator.setMode (mode);
    generator.setWaveType (shape);
    generator.setToneOffset (0.0f);
    // The generator takes its frequency in radians per sample: 220 Hz at 48 kHz becomes about
    // 0.0288.
    generator.setFrequency ((float) (juce::MathConstants<double>::twoPi * frequency / sampleRate));

    juce::AudioBuffer<float> out (2, blockSize);
    // The timer starts on construction, so the setup above stays out of the reported time, while
    // clearing the buffer in the loop counts towards it.
    const bench::LoopTimer timer;

    for (auto _ : state)
    {
        out.clear();
        generator.render (out, blockSize);
        benchmark::DoNotOptimize (out.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    const auto samples = (double) state.iterations() * blockSize;
    // The elapsed time is read as an argument, before the call starts rendering the reference
    // voice, so the reference's own work never counts as the generator's.
    bench::reportAgainstReference (state, timer.elapsedNanos() / samples, 1, blockSize, sampleRate);
    state.SetItemsProcessed ((int64_t) samples);
    // Indexed directly by the shape argument, so the order must match the shape numbers and the
    // registered range must stay within 0 to 5.
    static const char* names[] = { "sine", "falling saw", "rising saw", "triangle", "square", "random walk" };
    state.SetLabel (std::string (names[shape]) + (mode == WaveGenerator::naive ? ", naive" : ", band-limited"));
}

void BM_WaveGeneratorHardSync (benchmark::State& state)
{
    WaveGenerator generator;
    generator.prepare (sampleRate, blockSize);
    generator.setMode ((int) state.range (0));
    generator.setWaveType (WaveGenerator::risingSaw);
    // The nonzero offset sets this run apart from the render benchmark, which holds it at 0.
    generator.setToneOffset (7.0f);
    generator.setFrequency ((float) (juce::MathConstants<double>::twoPi * 880.0 / sampleRate));

    juce::AudioBuffer<float> out (2, blockSize);
    for (auto _ : state)
    {
        out.clear();
        generator.render (out, blockSize);
        benchmark::DoNotOptimize (out.getReadPointer (0));
    }

    state.SetItemsProcessed ((int64_t) state.iterations() * blockSize);
}

void BM_WaveGeneratorAdvance (benchmark::State& state)
{
    // The LFO road: one phase step and one shape evaluation per block.
    WaveGenerator generator;
    generator.prepare (sampleRate, blockSize);
    generator.setWaveType (WaveGenerator::sine);
    // At 2 Hz one cycle lasts 24000 samples, or about 47 blocks.
    generator.setFrequency ((float) (juce::MathConstants<double>::twoPi * 2.0 / sampleRate));

    for (auto _ : state)
    {
        generator.advance (blockSize);
        benchmark::DoNotOptimize (generator.waveformAt (generator.warpPhase (generator.getPhase())));
    }

    // Counts 512 samples for a single evaluation, so the rate shows the block's cost spread over
    // its samples, not 512 separate evaluations.
    state.SetItemsProcessed ((int64_t) state.iterations() * blockSize);
}
} // namespace

// The lists follow the order of range(0) to range(2) and multiply out to 6 x 2 x 2 = 24 runs.
BENCHMARK (BM_WaveGeneratorRender)
    ->ArgNames ({ "shape", "mode", "hz" })
    ->ArgsProduct ({ { 0, 1, 2, 3, 4, 5 }, { WaveGenerator::naive, WaveGenerator::bandLimited }, { 220, 3520 } });
BENCHMARK (BM_WaveGeneratorHardSync)->ArgNames ({ "mode" })->Arg (WaveGenerator::naive)->Arg (WaveGenerator::bandLimited);
BENCHMARK (BM_WaveGeneratorAdvance);
