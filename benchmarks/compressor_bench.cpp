// Compressor: cost per sample (one stereo frame) of the whole processor road at 48 kHz in blocks
// of 512, plain RMS detection against peak detection, the soft knee, mid/side with lookahead and
// the shaping stages; the transfer curve on its own; the band-split equaliser and the multiband
// compressor built on them.

#include "core/MySharedData.h"
#include "effects/CompressorProcessor.h"
#include "effects/MBandCompressorProcessor.h"
#include "effects/MultiBandEQProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace
{
constexpr int blockSize = 512;
constexpr double sampleRate = 48000.0;

struct BenchPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (120.0);
        info.setIsPlaying (true);
        return info;
    }
};

enum Setup
{
    plainRms,
    peakDetection,
    softKneeWithFilter,
    midSideLookahead,
    shapingStages
};

void configure (CompressorProcessor& comp, Setup setup)
{
    const auto set = [&comp] (int index, float value)
    {
        auto* p = comp.getParam (index);
        p->setPlainValue (value);
        comp.parameterValueChanged (index, p->getValue());
    };

    set (CompressorProcessor::ratioParam, 0.7f);
    set (CompressorProcessor::thresholdParam, -24.0f);
    set (CompressorProcessor::kneeParam, setup == softKneeWithFilter ? 0.5f : 0.0f);
    set (CompressorProcessor::filterEnabledParam, setup == softKneeWithFilter ? 1.0f : 0.0f);
    set (CompressorProcessor::usePeakParam, setup == peakDetection ? 1.0f : 0.0f);

    if (setup == midSideLookahead)
    {
        set (CompressorProcessor::lookaheadParam, 5.0f);
        comp.setUseMidSideMode (true);
        comp.sideCompBy = 1;
    }

    if (setup == shapingStages)
    {
        for (const auto stage : { CompressorProcessor::softClipParam, CompressorProcessor::saturationParam,
                                  CompressorProcessor::tanhSaturationParam })
        {
            comp.getParam (stage)->setEnabled (true);
            set (stage, 30.0f);
        }
    }
}

/** Prepares the processor, lets configure set it up, then times its full audio callback over
    blocks of stereo noise. */
template <typename Configure>
void timeProcessor (benchmark::State& state, InternalPlugin& processor, Configure&& configure)
{
    BenchPlayHead playHead;
    processor.shared->setDeviceSetupRateAndBlockSize (sampleRate, blockSize);
    processor.setPlayHead (&playHead);
    processor.prepareToPlay (sampleRate, blockSize);
    configure();

    juce::AudioBuffer<float> source (2, blockSize), buffer (2, blockSize);
    std::mt19937 rng (3);
    std::uniform_real_distribution<float> dist (-0.8f, 0.8f);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            source.setSample (ch, i, dist (rng));

    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        buffer.makeCopyOf (source, true);
        processor.processBlock (buffer, midi);
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
}

void BM_Compressor (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceInit;
    CompressorProcessor comp;
    timeProcessor (state, comp, [&] { configure (comp, (Setup) state.range (0)); });
}

/** The band-split equaliser with a boosted band. */
void BM_MultiBandEQ (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceInit;
    MultiBandEQProcessor eq;
    timeProcessor (state, eq, [&] { eq.getParam (MultiBandEQProcessor::midGainIndex)->setPlainValue (6.0f); });
}

/** The multiband compressor: three band compressors behind the splitter, all compressing. */
void BM_MBandCompressor (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceInit;
    MBandCompressorProcessor mb;
    timeProcessor (state, mb, [&] {
        for (int band = 0; band < MBandCompressorProcessor::numBands; ++band)
            configure (mb.getBandCompressor (band), plainRms);
    });
}

void BM_CompressorTransferCurve (benchmark::State& state)
{
    const auto knee = (float) state.range (0) / 10.0f;
    float level = 0.001f;

    for (auto _ : state)
    {
        benchmark::DoNotOptimize (CompressorProcessor::computeGain (level, -20.0f, 0.7f, knee, 0));
        level = level < 1.0f ? level * 1.001f : 0.001f;
    }

    state.SetItemsProcessed (state.iterations());
}
} // namespace

BENCHMARK (BM_Compressor)->ArgName ("setup")->DenseRange (plainRms, shapingStages);
BENCHMARK (BM_MultiBandEQ);
BENCHMARK (BM_MBandCompressor);
BENCHMARK (BM_CompressorTransferCurve)->ArgName ("knee_x10")->Arg (0)->Arg (5);
