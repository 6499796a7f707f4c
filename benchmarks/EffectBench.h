#pragma once

// An effect per stereo sample through its full audio callback at 48 kHz in blocks of 512, the
// shared transport moving on each block as the top-level processor moves it (120 bpm, 4/4).

#include "dsp/BenchSignals.h"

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

inline void runEffect (benchmark::State& state, const std::function<std::unique_ptr<InternalPlugin>()>& make)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    TransportPlayHead playHead;
    auto effect = make();
    effect->shared->setDeviceSetupRateAndBlockSize (effectSampleRate, blockSize);
    effect->setPlayHead (&playHead);
    effect->prepareToPlay (effectSampleRate, blockSize);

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
        playHead.position.setPpqPosition ((double) samples / effectSampleRate * 2.0);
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
} // namespace bench
