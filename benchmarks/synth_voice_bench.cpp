#include <benchmark/benchmark.h>

#include "dsp/ReferenceVoice.h"

#include "core/MySharedData.h"
#include "synth/FervorSynthAP.h"

#include <juce_events/juce_events.h>

namespace
{
constexpr double sampleRate = 48000.0;

// Held voices of the default patch at 48 kHz through the synth's whole audio callback (voices,
// output chain, master stage). Reports the cost per sample per voice, the real-time factor (audio
// seconds rendered per second of processing) and the ratio to the reference voice at the same
// voice count.
void runHeldVoices (benchmark::State& state, int numVoices)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const int blockSize = (int) state.range (0);

    auto shared = getSharedData();
    auto synth = std::make_unique<FervorSynthAP>();
    synth->loadDefaultPreset = false;
    synth->setPlayHead (&shared->getPlayHead());
    synth->prepareToPlay (sampleRate, blockSize);

    // Let the settings load finish so blocks are not held silent.
    for (int i = 0; i < 200 && synth->isBusy(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (int v = 0; v < numVoices; ++v)
        midi.addEvent (juce::MidiMessage::noteOn (1, 48 + 2 * v, (juce::uint8) 100), 0);

    {
        const juce::ScopedLock sl (synth->getCallbackLock());
        synth->processBlock (buffer, midi);

        // Past the attack, into the sustain.
        for (int b = 0; b < 20; ++b)
        {
            midi.clear();
            synth->processBlock (buffer, midi);
        }
    }

    const bench::LoopTimer timer;

    for (auto _ : state)
    {
        midi.clear();
        const juce::ScopedLock sl (synth->getCallbackLock());
        synth->processBlock (buffer, midi);
        benchmark::ClobberMemory();
    }

    const auto samples = (double) state.iterations() * blockSize;
    bench::reportAgainstReference (state, timer.elapsedNanos() / (samples * numVoices), numVoices, blockSize, sampleRate);
    state.SetItemsProcessed ((int64_t) samples);
    state.counters["realtime_factor"] = benchmark::Counter (samples / sampleRate, benchmark::Counter::kIsRate);

    synth.reset();
}

void BM_SynthTwelveHeldVoices (benchmark::State& state)   { runHeldVoices (state, 12); }
void BM_SynthOneVoice (benchmark::State& state)           { runHeldVoices (state, 1); }

// The reference alone, at the synth benchmarks' voice counts.
void BM_ReferenceVoices (benchmark::State& state)
{
    const auto numVoices = (int) state.range (0);
    const int blockSize = (int) state.range (1);
    std::vector<bench::ReferenceVoice> voices ((size_t) numVoices);

    for (int v = 0; v < numVoices; ++v)
        voices[(size_t) v].prepare (sampleRate, 440.0 * std::pow (2.0, (48 + 2 * v - 69) / 12.0), 8000.0);

    juce::AudioBuffer<float> buffer (2, blockSize);

    for (auto _ : state)
    {
        buffer.clear();
        for (auto& voice : voices)
            voice.renderAdding (buffer.getWritePointer (0), buffer.getWritePointer (1), blockSize);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations() * blockSize * numVoices);
}
} // namespace

BENCHMARK (BM_SynthTwelveHeldVoices)->Arg (512)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_SynthOneVoice)->Arg (512)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ReferenceVoices)->ArgNames ({ "voices", "block" })->Args ({ 1, 512 })->Args ({ 12, 512 });
