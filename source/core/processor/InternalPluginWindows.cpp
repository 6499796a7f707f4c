// The processor's editor frame and its settings panels belong to the layers above; they install
// how both are made and closed (editorFrameMaker, settingsWindowCloser), and how the windows of
// hosted editors are closed (pluginWindowCloser, allPluginWindowsCloser).

#include "core/processor/InternalPlugin.h"

juce::AudioProcessorEditor* InternalPlugin::createEditor()
{
    return editorFrameMaker ? editorFrameMaker (*this) : nullptr;
}

bool InternalPlugin::hasEditor() const
{
    return static_cast<bool> (editorFrameMaker);
}

void InternalPlugin::runWindowTeardown (const std::function<void()>& step)
{
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return;

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        step();
        return;
    }

    // Only the top-level processor waits for the message thread when it goes on another thread;
    // effects and embedded processors go on the message thread with their owners.
    if (! topLevel)
        return;

    const juce::MessageManagerLock lock;
    step();
}

void InternalPlugin::closeSettingsWindows()
{
    if (settingsWindowCloser)
        runWindowTeardown ([this] { settingsWindowCloser (this); });
}

void InternalPlugin::closePluginWindows()
{
    if (topLevel)
    {
        if (allPluginWindowsCloser)
            runWindowTeardown ([] { allPluginWindowsCloser(); });
    }
    else if (pluginWindowCloser)
    {
        // A slot closes its effect's windows before it lets the effect go; this is the last net
        // for a processor deleted some other way.
        runWindowTeardown ([this] { pluginWindowCloser (this); });
    }
}
