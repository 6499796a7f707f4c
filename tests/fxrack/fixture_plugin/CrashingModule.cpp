// The module of a VST3 bundle that brings down whichever process loads it, the way a faulty
// plug-in does: both entry points a host calls first abort (or, built with FIXTURE_HANGS, never
// return).

#include <cstdlib>
#include <unistd.h>

namespace
{
[[noreturn]] void fail()
{
#if FIXTURE_HANGS
    for (;;)
        ::pause();
#else
    std::abort();
#endif
}
} // namespace

extern "C" __attribute__ ((visibility ("default"))) bool ModuleEntry (void*)
{
    fail();
}

extern "C" __attribute__ ((visibility ("default"))) void* GetPluginFactory()
{
    fail();
}
