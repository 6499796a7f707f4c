// Filter kit: cost per sample (one stereo frame) of the RBJ low-pass as the filter stage runs
// it (smoothed, direct form I), while steady and while gliding, against the plain design.

#include "effects/dsp/Dsp.h"

#include <benchmark/benchmark.h>

#include <array>
#include <random>
#include <vector>

namespace
{
constexpr int blockSize = 512;

struct StereoBlock
{
    StereoBlock()
    {
        std::mt19937 rng (7);
        std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
        for (auto& ch : data)
            for (auto& v : ch)
                v = dist (rng);
        ptrs = { data[0].data(), data[1].data() };
    }

    std::array<std::array<float, blockSize>, 2> data {};
    std::array<float*, 2> ptrs {};
};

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

// The whole filter stage per sample (stereo frame), embedded as the synth voices and effects
// embed it: LFO sweep on, so every block sets a new cutoff that the design glides to.
#include "effects/AutoFilterProcessor.h"

namespace
{
class BenchPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (120.0);
        return info;
    }
};

void BM_AutoFilterStage (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    BenchPlayHead playHead;
    auto stage = std::make_unique<AutoFilterProcessor>();
    stage->setPlayHead (&playHead);
    stage->prepareToPlay (48000.0, blockSize);
    stage->getParam (AutoFilterProcessor::lfoFreqIndex)->setPlainValue (4.0f);

    juce::AudioBuffer<float> buffer (2, blockSize);
    StereoBlock block;
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, block.data[(size_t) ch].data(), blockSize);

        stage->processBlock (buffer, midi);
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
    stage.reset();
}
} // namespace

BENCHMARK (BM_AutoFilterStage);
