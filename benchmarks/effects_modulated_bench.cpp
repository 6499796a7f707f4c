// The modulated, rhythmic and other effects that embed processors of their own (limiter, ring
// modulator, vocoder) per stereo sample at their defaults, each run through its full audio
// callback at 48 kHz in blocks of 512 with the shared transport moving (120 bpm, 4/4). The glitch
// machine is measured twice: at its defaults (every probability 0, no repeats) and with a glitch
// firing on every step; the ring modulator at its defaults (stages off) and with its flanger,
// chorus and filter stages on.

#include "dsp/BenchSignals.h"

#include "core/MySharedData.h"
#include "effects/ChorusProcessor.h"
#include "effects/EnvFollowerProcessor.h"
#include "effects/FlangerProcessor.h"
#include "effects/GlitchProcessor.h"
#include "effects/LimiterProcessor.h"
#include "effects/ReverbProcessor.h"
#include "effects/RingModProcessor.h"
#include "effects/SkewboxProcessor.h"
#include "effects/Vocoder.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

namespace
{
using bench::blockSize;
using bench::StereoBlock;

constexpr double sampleRate = 48000.0;

class TransportPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override { return position; }
    PositionInfo position;
};

void runEffect (benchmark::State& state, const std::function<std::unique_ptr<InternalPlugin>()>& make)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    TransportPlayHead playHead;
    auto effect = make();
    effect->shared->setDeviceSetupRateAndBlockSize (sampleRate, blockSize);
    effect->setPlayHead (&playHead);
    effect->prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    StereoBlock block;
    juce::MidiBuffer midi;
    juce::int64 samples = 0;

    for (auto _ : state)
    {
        // The top-level processor moves the shared transport once per block.
        playHead.position.setBpm (120.0);
        playHead.position.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
        playHead.position.setIsPlaying (true);
        playHead.position.setPpqPosition ((double) samples / sampleRate * 2.0);
        effect->shared->getPlayHead().setPosition (playHead.position);
        samples += blockSize;

        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, block.data[(size_t) ch].data(), blockSize);

        effect->processBlock (buffer, midi);
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
    effect.reset();
}

template <typename Effect>
std::unique_ptr<InternalPlugin> make() { return std::make_unique<Effect>(); }

void BM_Flanger (benchmark::State& state)          { runEffect (state, make<FlangerProcessor>); }
void BM_Chorus (benchmark::State& state)           { runEffect (state, make<ChorusProcessor>); }
void BM_Reverb (benchmark::State& state)           { runEffect (state, make<ReverbProcessor>); }
void BM_GlitchMachine (benchmark::State& state)    { runEffect (state, make<GlitchProcessor>); }
void BM_EnvelopeFollower (benchmark::State& state) { runEffect (state, make<EnvFollowerProcessor>); }
void BM_Skewbox (benchmark::State& state)          { runEffect (state, make<SkewboxProcessor>); }
void BM_Limiter (benchmark::State& state)          { runEffect (state, make<LimiterProcessor>); }
void BM_RingMod (benchmark::State& state)          { runEffect (state, make<RingModProcessor>); }
void BM_Vocoder (benchmark::State& state)          { runEffect (state, make<Vocoder>); }

void BM_RingModEveryStage (benchmark::State& state)
{
    runEffect (state, []
    {
        auto ringMod = std::make_unique<RingModProcessor>();

        for (auto index : { RingModProcessor::flangerEnableIndex, RingModProcessor::chorusEnableIndex,
                            RingModProcessor::filterEnableIndex })
            ringMod->getParam (index)->setPlainValue (1.0f);

        return std::unique_ptr<InternalPlugin> (std::move (ringMod));
    });
}

void BM_GlitchMachineFiring (benchmark::State& state)
{
    runEffect (state, []
    {
        auto glitch = std::make_unique<GlitchProcessor>();

        for (int step = 0; step < ChanceSequence::numSteps; ++step)
            glitch->sequence.setProbability (step, 1.0f);

        return std::unique_ptr<InternalPlugin> (std::move (glitch));
    });
}
} // namespace

BENCHMARK (BM_Flanger);
BENCHMARK (BM_Chorus);
BENCHMARK (BM_Reverb);
BENCHMARK (BM_GlitchMachine);
BENCHMARK (BM_GlitchMachineFiring);
BENCHMARK (BM_EnvelopeFollower);
BENCHMARK (BM_Skewbox);
BENCHMARK (BM_Limiter);
BENCHMARK (BM_RingMod);
BENCHMARK (BM_RingModEveryStage);
BENCHMARK (BM_Vocoder);
