#include <gtest/gtest.h>

#include "core/factory/UpperLayers.h"
#include "support/Snapshots.h"

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <dlfcn.h>

namespace
{
/** A test program is not a JUCE application, so JUCE leaves Xlib's default error handler in place,
    and under Xvfb (no window manager) the first X protocol error ends the process. Tests that put
    windows on the desktop get the handler an application would have: X errors are ignored. */
void ignoreXErrors()
{
    if (std::getenv ("DISPLAY") == nullptr)
        return;

    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);

    if (auto* lib = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL))
        if (auto setHandler = reinterpret_cast<SetHandler> (dlsym (lib, "XSetErrorHandler")))
            setHandler ([] (void*, void*) { return 0; });
}
} // namespace

// One JUCE GUI initialiser for the whole run: the message manager, timers and the message loop
// that fervor::test::pumpUntil drives all live on the main thread.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    ignoreXErrors();
    ::testing::UnitTest::GetInstance()->listeners().Append (new fervor::test::FailedPictureSaver());
    juce::ScopedJuceInitialiser_GUI juce;
    installUpperLayers();   // as every deliverable does before its first processor
    const int result = RUN_ALL_TESTS();
    juce::DeletedAtShutdown::deleteAll();
    return result;
}
