#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/**
    The desktop window of the editor of a processor that sits in an effect slot (a built-in effect
    or a hosted plug-in). There is at most one window per processor; a process-wide list of the open
    windows lets a slot close a processor's windows before it swaps or releases the processor, and
    lets the top-level processor close them all when it goes.

    A window owns its editor, deletes itself when its close button is pressed, and is never kept by
    its creator. Message thread only.
*/
class PluginWindow : public juce::DocumentWindow
{
public:
    /** The window showing the processor's editor: an open one brought to the front, else a new one
        around the processor's own editor, or the generic parameter editor when it has none. */
    static PluginWindow& getWindowFor (juce::AudioProcessor& processor);

    /** Deletes every open window of that processor (none: nothing changes). */
    static void closeWindowsFor (juce::AudioProcessor* processor);

    /** Deletes every open window. */
    static void closeAllWindows();

    /** The open windows, oldest first. */
    static const juce::Array<PluginWindow*>& getActiveWindows() noexcept { return activeWindows; }

    ~PluginWindow() override;

    juce::AudioProcessor* getOwner() const noexcept { return owner; }

    void closeButtonPressed() override;

    static constexpr int titleBarHeight = 15;

private:
    PluginWindow (juce::AudioProcessorEditor* editor, juce::AudioProcessor& processor);

    juce::AudioProcessor* owner = nullptr;   // outlives the window: its slot closes the window first

    static juce::Array<PluginWindow*> activeWindows;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginWindow)
};
