// What an open effect editor costs the message thread at rest: the parametric equaliser's editor
// (response graph and spectrum live, no audio arriving) in a window of its own, the message loop
// running. Reports the message thread's processor time as a share of one core. Needs a display
// (run under xvfb-run).

#include <benchmark/benchmark.h>

#include "core/MySharedData.h"
#include "effect_editors/ParaEQControls.h"
#include "effects/ParametricEQProcessor.h"
#include "gui_kit/StyleSheet.h"

#include <juce_events/juce_events.h>

#include <ctime>
#include <dlfcn.h>

namespace juce
{
// The message loop's own step (juce_events), the one runDispatchLoop repeats.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
double threadSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

/** A benchmark is no JUCEApplication: ignore X protocol errors as the framework does for one,
    instead of Xlib's default handler ending the process. */
void ignoreXErrors()
{
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);

    if (auto* lib = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD))
        if (auto setHandler = reinterpret_cast<SetHandler> (dlsym (lib, "XSetErrorHandler")))
            setHandler ([] (void*, void*) { return 0; });
}

/** Runs the message loop for a while as an application's does: blocked in the event queue until
    something arrives. (runDispatchLoopUntil instead polls every millisecond, which alone costs
    several percent of a core and hides what the editor costs.) */
void runMessageLoopFor (int milliseconds)
{
    struct EndOfRun final : juce::Timer
    {
        bool due = false;
        void timerCallback() override   { due = true; stopTimer(); }
    } end;

    end.startTimer (milliseconds);

    while (! end.due)
        juce::dispatchNextMessageOnSystemQueue (false);
}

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
