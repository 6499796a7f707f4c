// The processor reaches its editor and its windows only here: the frame wraps the processor's own
// component, and a processor closes its settings panels when it goes.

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

    // Only the top-level processor waits for the message thread when it goes on another thread;
    // effects and embedded processors go on the message thread with their owners.
    if (! topLevel)
        return;

    const juce::MessageManagerLock lock;
    SettingsWindow::removeAllFromDesktop (this);
}
