#pragma once

// What the benchmarks of open editors share: running the message loop as an application does,
// the message thread's own processor time, and Xlib errors ignored as an application ignores them.

#include <juce_events/juce_events.h>

#include <ctime>
#include <dlfcn.h>

namespace juce
{
// The message loop's own step (juce_events), the one runDispatchLoop repeats.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace bench
{
/** Processor time of the calling thread, in seconds. */
inline double threadSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

/** A benchmark is no JUCEApplication: ignore X protocol errors as the framework does for one,
    instead of Xlib's default handler ending the process. Call once the display is open. */
inline void ignoreXErrors()
{
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);

    if (auto* lib = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD))
        if (auto setHandler = reinterpret_cast<SetHandler> (dlsym (lib, "XSetErrorHandler")))
            setHandler ([] (void*, void*) { return 0; });
}

/** Runs the message loop for a while as an application's does: blocked in the event queue until
    something arrives. (runDispatchLoopUntil instead polls every millisecond, which alone costs
    several percent of a core and hides what an editor costs.) */
inline void runMessageLoopFor (int milliseconds)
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
} // namespace bench
