// The whole filter stage per sample (stereo frame), embedded as the synth voices and effects
// embed it: LFO sweep on, so every block sets a new cutoff that the design glides to.

#include "dsp/BenchSignals.h"
#include "effects/AutoFilterProcessor.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
using bench::blockSize;
using bench::StereoBlock;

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
