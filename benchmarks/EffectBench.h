#pragma once

// An effect per stereo sample through its full audio callback at 48 kHz in blocks of 512, the
// shared transport moving on each block as the top-level processor moves it (120 bpm, 4/4).

#include "dsp/BenchSignals.h"
#include "dsp/ReferenceVoice.h"

#include "core/MySharedData.h"
#include "core/processor/InternalPlugin.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

namespace bench
{
inline constexpr double effectSampleRate = 48000.0;

class TransportPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override { return position; }
    PositionInfo position;
};

/** Runs the effect that make builds; setUp, when given, changes its settings after prepare. */
inline void runEffect (benchmark::State& state, const std::function<std::unique_ptr<InternalPlugin>()>& make,
                       const std::function<void (InternalPlugin&)>& setUp = {})
{
    const juce::ScopedJuceInitialiser_GUI juce;
    TransportPlayHead playHead;
    auto effect = make();
    effect->shared->setDeviceSetupRateAndBlockSize (effectSampleRate, blockSize);
    effect->setPlayHead (&playHead);
    effect->prepareToPlay (effectSampleRate, blockSize);

    if (setUp)
        setUp (*effect);

    juce::AudioBuffer<float> buffer (2, blockSize);
    StereoBlock block;
    juce::MidiBuffer midi;
    juce::int64 samples = 0;
    const LoopTimer timer;

    for (auto _ : state)
    {
        // The top-level processor moves the shared transport once per block.
        playHead.position.setBpm (120.0);
        playHead.position.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
        playHead.position.setIsPlaying (true);
        playHead.position.setPpqPosition ((double) samples / effectSampleRate * 2.0);
        effect->shared->getPlayHead().setPosition (playHead.position);
        samples += blockSize;

        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, block.data[(size_t) ch].data(), blockSize);

        effect->processBlock (buffer, midi);
        benchmark::ClobberMemory();
    }

    // Per stereo sample, with the reference voice's cost per sample in the same run beside it.
    reportAgainstReference (state, timer.elapsedNanos() / ((double) state.iterations() * blockSize), 1, blockSize,
                            effectSampleRate);
    state.SetItemsProcessed (state.iterations() * blockSize);
    effect.reset();
}
/** Runs a fresh Effect, with setUp (when given) applied after prepare. */
template <class Effect>
void runEffectOf (benchmark::State& state, const std::function<void (Effect&)>& setUp = {})
{
    runEffect (state, [] { return std::make_unique<Effect>(); },
               [&setUp] (InternalPlugin& effect)
               {
                   if (setUp)
                       setUp (static_cast<Effect&> (effect));
               });
}
} // namespace bench
