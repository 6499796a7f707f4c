// What an open effect editor costs the message thread at rest: the parametric equaliser's editor
// (response graph and spectrum live, no audio arriving) in a window of its own, the message loop
// running. Reports the message thread's processor time as a share of one core. Needs a display
// (run under xvfb-run).

#include <benchmark/benchmark.h>

#include "core/MySharedData.h"
#include "effect_editors/ParaEQControls.h"
#include "effects/ParametricEQProcessor.h"
#include "gui_kit/StyleSheet.h"

#include "MessageLoopBench.h"

namespace
{
using namespace bench;

void BM_ParametricEqEditorAtRest (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    (void) juce::Desktop::getInstance().getDisplays();   // opens the display
    ignoreXErrors();
    auto shared = getSharedData();

    if (StyleSheet::getDefault() == nullptr)
        juce::LookAndFeel::setDefaultLookAndFeel (new StyleSheet());

    ParametricEQProcessor eq;
    eq.loadDefaultPreset = false;
    eq.setPlayHead (&shared->getPlayHead());
    eq.prepareToPlay (48000.0, 512);

    auto editor = std::make_unique<ParaEQControls> (eq);
    editor->setSize (2 * editor->getWidth(), 2 * editor->getHeight());   // a window twice the design size
    editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor->setVisible (true);

    if (editor->getPeer() == nullptr)
    {
        state.SkipWithError ("needs a display");
        return;
    }

    // Let the start-up settle: the settings load, the first frames, the spectrum fading out.
    runMessageLoopFor (3000);
    const auto rebuildsBefore = editor->graph.rebuilds;
    double busy = 0.0, wall = 0.0;

    for (auto _ : state)
    {
        const auto cpu0 = threadSeconds();
        const auto t0 = juce::Time::getMillisecondCounterHiRes();
        runMessageLoopFor ((int) state.range (0));
        const auto seconds = (juce::Time::getMillisecondCounterHiRes() - t0) * 0.001;
        busy += threadSeconds() - cpu0;
        wall += seconds;
        state.SetIterationTime (seconds);
    }

    state.counters["message_thread_percent"] = 100.0 * busy / juce::jmax (1.0e-9, wall);
    state.counters["response_rebuilds"] = editor->graph.rebuilds - rebuildsBefore;
    editor.reset();
    eq.releaseResources();
}
} // namespace

BENCHMARK (BM_ParametricEqEditorAtRest)->Arg (2000)->Iterations (3)->UseManualTime()->Unit (benchmark::kMillisecond);
