// The processor reaches its editor and its windows only here: the frame wraps the processor's own
// component, and the top-level processor closes its settings panels when it goes.

#include "core/InternalPlugin.h"

#include "editor/AP_Editor.h"
#include "gui_kit/SettingsWindow.h"

juce::AudioProcessorEditor* InternalPlugin::createEditor()
{
    return new AP_Editor (createEffectEditor(), *this);
}

void InternalPlugin::closeSettingsWindows()
{
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return;

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        SettingsWindow::removeAllFromDesktop (this);
        return;
    }

    const juce::MessageManagerLock lock;
    SettingsWindow::removeAllFromDesktop (this);
}
