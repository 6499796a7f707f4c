#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class MySharedData;

/**
    "Available Plugins": the framework's plug-in list over the process's plug-in formats and
    known-plug-in list, where the user scans for external plug-ins and manages the list. Every
    change to the list reaches the shared data object, which saves it.

    The scanner writes the plug-in it is about to load into "RecentlyCrashedPluginsList" and
    removes it when the load returns, so a plug-in that takes the program down while it is scanned
    is still named there and the next scan skips it (it is entered as blacklisted instead).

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
