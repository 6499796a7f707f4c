// The filter-design effects per sample (one stereo frame) through their whole audio callback at
// 48 kHz in blocks of 512: the dynamic filter, the parametric equaliser and the graphic equaliser,
// each at its defaults and with every band at work.

#include "dsp/BenchSignals.h"
#include "effects/DynFilterProcessor.h"
#include "effects/GraphicEQProcessor.h"
#include "effects/ParametricEQProcessor.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

namespace
{
using bench::blockSize;
using bench::StereoBlock;

struct BenchPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (120.0);
        return info;
    }
};

template <class Effect>
void runEffect (benchmark::State& state, const std::function<void (Effect&)>& setUp)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    BenchPlayHead playHead;
    auto effect = std::make_unique<Effect>();
    effect->setPlayHead (&playHead);
    effect->prepareToPlay (48000.0, blockSize);

    if (setUp)
        setUp (*effect);

    juce::AudioBuffer<float> buffer (2, blockSize);
    StereoBlock block;
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, block.data[(size_t) ch].data(), blockSize);

        effect->processBlock (buffer, midi);
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
    effect.reset();
}

void BM_DynamicFilterDefaults (benchmark::State& state)
{
    runEffect<DynFilterProcessor> (state, {});
}

void BM_ParametricEQDefaults (benchmark::State& state)
{
    runEffect<ParametricEQProcessor> (state, {});
}

void BM_ParametricEQEveryBand (benchmark::State& state)
{
    runEffect<ParametricEQProcessor> (state, [] (ParametricEQProcessor& eq) {
        const float freqs[] = { 120.0f, 700.0f, 2500.0f, 8000.0f };

        for (int b = 0; b < ParametricEQProcessor::numBands; ++b)
        {
            eq.getBand (b).getParam (DynFilterProcessor::freqIndex)->setPlainValue (freqs[b]);
            eq.getBand (b).getParam (DynFilterProcessor::gainIndex)->setPlainValue (b % 2 == 0 ? 6.0f : -6.0f);
            eq.getBand (b).getParam (DynFilterProcessor::resIndex)->setPlainValue (400.0f);
        }
    });
}

void BM_GraphicEQDefaults (benchmark::State& state)
{
    runEffect<GraphicEQProcessor> (state, {});
}

void BM_GraphicEQEveryBand (benchmark::State& state)
{
    runEffect<GraphicEQProcessor> (state, [] (GraphicEQProcessor& eq) {
        for (int k = 0; k < GraphicEQProcessor::bandCount; ++k)
            eq.getParam (GraphicEQProcessor::firstBandIndex + k)->setPlainValue (k % 2 == 0 ? 3.0f : -3.0f);
    });
}
} // namespace

BENCHMARK (BM_DynamicFilterDefaults);
BENCHMARK (BM_ParametricEQDefaults);
BENCHMARK (BM_ParametricEQEveryBand);
BENCHMARK (BM_GraphicEQDefaults);
BENCHMARK (BM_GraphicEQEveryBand);
