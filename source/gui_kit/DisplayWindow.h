#pragma once

#include "gui_kit/ColorShiftingComponent.h"

/** A transient one-line message: shown centred on the primary display, it shrinks to half its
    size and fades out over 2000 ms, then deletes itself.

    Construct it on the heap on the message thread (or on a thread that holds the message-manager
    lock) and keep no pointer to it; from any other thread use DisplayWindow::show.
*/
class DisplayWindow : public ColorShiftingComponent,
                      private juce::Timer,
                      public juce::DeletedAtShutdown
{
public:
    explicit DisplayWindow (const juce::String& message);
    ~DisplayWindow() override;

    /** Shows a message from any thread: created at once on the message thread, otherwise
        posted to it (the caller never waits for the message thread). */
    static void show (const juce::String& message);

    /** Length of the shrink-and-fade animation. */
    static constexpr int fadeMilliseconds = 2000;

    /** The number of message windows alive (message thread). */
    static int getNumLiveWindows() noexcept;

    const juce::String& getMessage() const noexcept     { return message; }
    float getFadeCounter() const noexcept               { return fadeCounter; }

    void paint (juce::Graphics&) override;

private:
    float fadeCounter = 0.0f;
    juce::String message;
    std::unique_ptr<juce::ComponentAnimator> animator;
    bool started = false;

    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DisplayWindow)
};
