#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class MySharedData;

/**
    "Available Plugins": the framework's plug-in list over the process's plug-in formats and
    known-plug-in list, where the user scans for external plug-ins and manages the list. Every
    change to the list reaches the shared data object, which saves it.

    The shared list scans every plug-in file in a child process (ForkedPluginScanner), so a plug-in
    that crashes while it is scanned takes only the child down and is entered as blacklisted. As a
    second net the scanner writes the file it is about to scan into "RecentlyCrashedPluginsList"
    and removes it when the scan returns: a file still named there at the next scan is skipped.

    Create it on the heap and keep no pointer: it deletes itself when its close button is pressed
    (or at shut-down). Any number may be open. Message thread only.
*/
class PluginListWindow : public juce::DocumentWindow,
                         private juce::DeletedAtShutdown
{
public:
    PluginListWindow();
    ~PluginListWindow() override;

    juce::PluginListComponent& getListComponent() const;

    void closeButtonPressed() override;

    /** The open windows, oldest first. */
    static const juce::Array<PluginListWindow*>& getOpenWindows() noexcept { return openWindows; }

    static constexpr int titleBarHeight = 20;

private:
    std::shared_ptr<MySharedData> shared;

    static juce::Array<PluginListWindow*> openWindows;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginListWindow)
};
