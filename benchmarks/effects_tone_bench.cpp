// The tone and dynamics effects per stereo sample at their defaults (the overdrive and the
// Embertine switched on, as new ones start off), plus the overdrive with every harmonic stage
// running, the Embertine with its limiter, and the convolution and the convolution echo with a
// two-second response.

#include "dsp/BenchSignals.h"
#include "TwoSecondResponse.h"
#include "core/MySharedData.h"
#include "effects/BitCrusherProcessor.h"
#include "effects/ConvolutionProcessor.h"
#include "effects/EmbertineProcessor.h"
#include "effects/GainProcessor.h"
#include "effects/OverdriveProcessor.h"
#include "effects/VaultsongProcessor.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <random>
#include <thread>

namespace
{
using bench::blockSize;
using bench::StereoBlock;

constexpr double rate = 48000.0;

// Measures an effect that the caller has already built and set up, so parameters and impulse
// responses must be in place before the call. Play head and device rate are set ahead of
// prepareToPlay, so both are known when the effect prepares. The caller keeps ownership and needs
// a JUCE initialiser that outlives the effect, which is why each benchmark here declares it first.
void runEffect (benchmark::State& state, InternalPlugin& effect)
{
    effect.setPlayHead (&effect.shared->getPlayHead());
    effect.shared->setDeviceSetupRateAndBlockSize (rate, blockSize);
    effect.prepareToPlay (rate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    StereoBlock block;
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        // processBlock works in place, so the source block is copied in again each time; otherwise
        // the effect would be fed its own output and the signal would change from one iteration to
        // the next.
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, block.data[(size_t) ch].data(), blockSize);

        effect.processBlock (buffer, midi);
        benchmark::ClobberMemory();
    }

    // An item is one stereo frame, so a block counts blockSize items although two channels are
    // processed.
    state.SetItemsProcessed (state.iterations() * blockSize);
}

void BM_Gain (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    GainProcessor effect;
    runEffect (state, effect);
}

void BM_BitCrusher (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    BitCrusherProcessor effect;
    runEffect (state, effect);
}

void BM_Overdrive (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    OverdriveProcessor effect;
    effect.enabledParam.setPlainValue (1.0f);

    // Argument 0 keeps the default amounts; argument 1 sets numStages parameters, at consecutive
    // indices from distBIndex, to 50.
    if (state.range (0) != 0)
        for (int k = 0; k < OverdriveProcessor::numStages; ++k)
            effect.getParam (OverdriveProcessor::distBIndex + k)->setPlainValue (50.0f);

    runEffect (state, effect);
}

void BM_Convolution (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    ConvolutionProcessor effect;
    const bench::TwoSecondResponse response;
    effect.loadImpulseResponse (response.file);
    effect.prepareToPlay (rate, blockSize);   // the response is ready for the first block
    runEffect (state, effect);
}

void BM_Embertine (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    EmbertineProcessor effect;
    effect.enabledParam.setPlainValue (1.0f);
    // The benchmark argument is used directly as the switch: 0 for off, 1 for on.
    effect.getParam (EmbertineProcessor::useLimiterIndex)->setPlainValue ((float) state.range (0));
    runEffect (state, effect);
}

void BM_Vaultsong (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    VaultsongProcessor effect;
    const bench::TwoSecondResponse response;
    // Loaded ahead of runEffect, so the request is already made when prepareToPlay runs.
    effect.loadImpulseResponse (response.file);
    runEffect (state, effect);
}
} // namespace

BENCHMARK (BM_Gain);
BENCHMARK (BM_BitCrusher);
BENCHMARK (BM_Overdrive)->Arg (0)->Arg (1);
BENCHMARK (BM_Convolution);
BENCHMARK (BM_Embertine)->Arg (0)->Arg (1);
BENCHMARK (BM_Vaultsong);
