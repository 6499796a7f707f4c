#include <benchmark/benchmark.h>

#include "core/MySharedData.h"
#include "core/factory/UpperLayers.h"
#include "editor/AP_Editor.h"
#include "editor/synth/FervorSynthUI.h"
#include "synth/FervorSynthAP.h"

#include "MessageLoopBench.h"

#include <atomic>
#include <chrono>
#include <thread>

// The synth's editor on the message thread: opening it (construct, lay out, first paint), and
// the message thread's share of one core while an open editor sits on the desktop with the audio
// running in real time, silent or with 12 voices held. The editor is drawn in software, so every
// paint lands on the message thread (with OpenGL the frame's painting moves to the render thread).
// Opening runs without a display; the running cost needs one (run under xvfb-run).

namespace
{
using namespace bench;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

struct Rig
{
    Rig()
    {
        installUpperLayers();
        synth->loadDefaultPreset = false;
        synth->setPlayHead (&shared->getPlayHead());
        synth->prepareToPlay (sampleRate, blockSize);

        for (int i = 0; i < 200 && synth->isBusy(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    std::shared_ptr<MySharedData> shared = getSharedData();
    std::unique_ptr<FervorSynthAP> synth = std::make_unique<FervorSynthAP>();
};

void BM_OpenSynthEditor (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    Rig rig;

    for (auto _ : state)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (rig.synth->createEditor());
        editor->setSize (editor->getWidth(), editor->getHeight());
        auto picture = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        benchmark::DoNotOptimize (picture);
    }
}
BENCHMARK (BM_OpenSynthEditor)->Unit (benchmark::kMillisecond)->MinTime (2.0);

/** Runs the message loop for a few seconds with the editor on the desktop while another thread
    renders blocks at the audio rate; reports the message thread's CPU time per second. The loop
    blocks in the event queue as an application's does, so only the editor's own work counts. */
void runOpenEditor (benchmark::State& state, int voices)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    Rig rig;

    std::unique_ptr<juce::AudioProcessorEditor> editor (rig.synth->createEditor());
    (void) juce::Desktop::getInstance().getDisplays();
    ignoreXErrors();
    editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor->setVisible (true);

    if (editor->getPeer() == nullptr)
    {
        state.SkipWithError ("needs a display (xvfb-run)");
        return;
    }

    if (auto* ui = dynamic_cast<FervorSynthUI*> (static_cast<AP_Editor*> (editor.get())->getInnerEditor()))
        if (state.range (0) == 1)
            ui->getPlayButton().triggerClick();

    std::atomic<bool> running { true };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        for (int v = 0; v < voices; ++v)
            midi.addEvent (juce::MidiMessage::noteOn (1, 48 + 2 * v, (juce::uint8) 100), 0);

        const auto period = std::chrono::microseconds ((int) (1.0e6 * blockSize / sampleRate));
        auto next = std::chrono::steady_clock::now();
        while (running)
        {
            {
                const juce::ScopedLock sl (rig.synth->getCallbackLock());
                rig.synth->processBlock (buffer, midi);
            }
            midi.clear();
            next += period;
            std::this_thread::sleep_until (next);
        }
    });

    // Settle: the first paints, the scope's glow and the meters' peaks.
    runMessageLoopFor (2000);

    double share = 0.0;
    for (auto _ : state)
    {
        const auto cpu0 = threadSeconds();
        const auto t0 = juce::Time::getMillisecondCounterHiRes();
        runMessageLoopFor (5000);
        const auto cpu = threadSeconds() - cpu0;
        const auto wall = 1.0e-3 * (juce::Time::getMillisecondCounterHiRes() - t0);
        share = 100.0 * cpu / wall;
        state.SetIterationTime (wall);
    }

    running = false;
    audio.join();
    editor->removeFromDesktop();
    editor.reset();

    state.counters["msgThreadCpuPercent"] = share;
}

void BM_OpenSynthEditorAtRest (benchmark::State& state)          { runOpenEditor (state, 0); }
void BM_OpenSynthEditorTwelveVoices (benchmark::State& state)    { runOpenEditor (state, 12); }

// Argument: 0 = BROWSE (the start), 1 = PLAY (filter graph, LFO graph and XY pad shown).
BENCHMARK (BM_OpenSynthEditorAtRest)->Arg (0)->Arg (1)->Iterations (1)->UseManualTime()->Unit (benchmark::kSecond);
BENCHMARK (BM_OpenSynthEditorTwelveVoices)->Arg (0)->Arg (1)->Iterations (1)->UseManualTime()->Unit (benchmark::kSecond);
} // namespace
