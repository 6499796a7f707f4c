/*
 * Fills the hooks through which lower layers create objects from higher ones, once per process.
 * Most of the work is registering makers, and the factory calls it before building a processor
 * because EffectsChain::make returns null without one.
 */
#include "core/factory/UpperLayers.h"

#include "core/MySharedData.h"
#include "editor/EditorInstall.h"
#include "editor/FramePanels.h"
#include "editor/synth/SynthEditorInstall.h"
#include "effect_editors/EffectEditors.h"
#include "fxrack/EffectsHost.h"
#include "fxrack/views/RackViewsInstall.h"
#include "gui_kit/GuiKitInstall.h"
#include "online/windows/AccountUI.h"
#include "online/windows/AutoUpdaterUI.h"
#include "preset_library/LibraryManager.h"
#include "preset_library/PresetLibraryInstall.h"

#include <mutex>

void installUpperLayers()
{
    static std::once_flag once;

    // If a step throws, the flag stays unset and the next call runs the whole list again.
    std::call_once (once, []
    {
        EffectsHost::installAsProcessorChain();

        MySharedData::libraryManagerMaker.install ([] { return std::make_shared<LibraryManager>(); });
        installPresetLibrary();

        installGuiKit();
        installEditorFrame();
        installEffectEditors();
        installRackViews();
        installSynthEditor();

        FramePanels::accountWindow.install ([] (InternalPlugin& processor) -> juce::Component* { return new AccountUI (&processor); });
        // The user tree is fetched when the window is made, not at installation.
        FramePanels::updaterWindow.install ([]() -> juce::Component* { return new AutoUpdaterUI (getSharedData()->getUserTree()); });
    });
}
