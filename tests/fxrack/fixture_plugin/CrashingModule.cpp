// The module of a VST3 bundle that brings down whichever process loads it, the way a faulty
// plug-in does: both entry points a host calls first abort.

#include <cstdlib>

extern "C" __attribute__ ((visibility ("default"))) bool ModuleEntry (void*)
{
    std::abort();
}

extern "C" __attribute__ ((visibility ("default"))) void* GetPluginFactory()
{
    std::abort();
}
