#include "preset_library/PresetLibraryInstall.h"

#include "core/MySharedData.h"
#include "core/processor/InternalPlugin.h"
#include "preset_library/LibraryManager.h"

namespace
{
/** Long enough for any library file; a rebuild that gives up waiting works on what is there. */
constexpr int libraryFilesWaitMs = 30000;

InternalPlugin::LibraryNodes findLibraryNodes (const juce::String& product, bool waitForFiles)
{
    InternalPlugin::LibraryNodes nodes;
    const auto shared = findSharedData();
    auto* library = shared != nullptr ? shared->getLibraryManager() : nullptr;

    if (library == nullptr)
        return nodes;

    // In slices, so that a thread asked to stop (a processor going away) stops waiting.
    for (int waited = 0; waitForFiles && waited < libraryFilesWaitMs; waited += 100)
        if (library->waitForLibraryFiles (100) || juce::Thread::currentThreadShouldExit())
            break;

    nodes.presets = library->getProductPresets (product);
    nodes.packs = library->getProductPacks (product);
    nodes.lock = &library->lock;
    return nodes;
}
} // namespace

void installPresetLibrary()
{
    InternalPlugin::libraryNodes.install (findLibraryNodes);
}
