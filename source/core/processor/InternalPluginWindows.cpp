// The processor's editor frame and its settings panels belong to the layers above; they install
// how both are made and closed (editorFrameMaker, settingsWindowCloser).

#include "core/processor/InternalPlugin.h"

juce::AudioProcessorEditor* InternalPlugin::createEditor()
{
    return editorFrameMaker ? editorFrameMaker (*this) : nullptr;
}

bool InternalPlugin::hasEditor() const
{
    return static_cast<bool> (editorFrameMaker);
}

void InternalPlugin::closeSettingsWindows()
{
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr || ! settingsWindowCloser)
        return;

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        settingsWindowCloser (this);
        return;
    }

    // Only the top-level processor waits for the message thread when it goes on another thread;
    // effects and embedded processors go on the message thread with their owners.
    if (! topLevel)
        return;

    const juce::MessageManagerLock lock;
    settingsWindowCloser (this);
}
