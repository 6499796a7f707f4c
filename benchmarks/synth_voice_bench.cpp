#include <benchmark/benchmark.h>

#include "core/MySharedData.h"
#include "synth/FervorSynthAP.h"

#include <juce_events/juce_events.h>

// Twelve held voices of the default patch at 48 kHz through the synth's whole audio callback
// (voices, output chain, master stage). Reports the cost per sample per voice and the real-time
// factor (audio seconds rendered per second of processing).
static void BM_SynthTwelveHeldVoices (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    constexpr double sampleRate = 48000.0;
    const int blockSize = (int) state.range (0);
    constexpr int numVoices = 12;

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

    for (auto _ : state)
    {
        midi.clear();
        const juce::ScopedLock sl (synth->getCallbackLock());
        synth->processBlock (buffer, midi);
        benchmark::ClobberMemory();
    }

    const auto samples = (double) state.iterations() * blockSize;
    state.SetItemsProcessed ((int64_t) samples);
    state.counters["time_per_sample_per_voice"] = benchmark::Counter (samples * numVoices,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime_factor"] = benchmark::Counter (samples / sampleRate, benchmark::Counter::kIsRate);

    synth.reset();
}
BENCHMARK (BM_SynthTwelveHeldVoices)->Arg (512)->Unit (benchmark::kMicrosecond);
