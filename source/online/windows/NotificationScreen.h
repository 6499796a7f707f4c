#pragma once

#include "gui_kit/ColorShiftingComponent.h"

class InternalPlugin;

/** The busy overlay that the editor frame lays over a processor's controls.

    Every 100 ms it looks at its processor: while the processor's web client has a download
    running it shows " Downloading " between animated dots above a progress bar, while the
    processor's state thread loads a state or preset it shows " Loading ", and otherwise it hides.
    It never takes a mouse click, so the controls underneath stay usable while it shows. It covers
    its parent; once the processor is gone it draws nothing.
*/
class NotificationScreen : public ColorShiftingComponent,
                           public juce::Timer
{
public:
    /** processor may be null (then the overlay stays hidden and draws nothing). */
    explicit NotificationScreen (InternalPlugin* processor);
    ~NotificationScreen() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    /** How many dots stand on each side of the text in the next paint (1 to 4). */
    int getNumDots() const noexcept             { return dotCounter + 1; }

    /** Width of the progress bar's fill for a download at that percentage. */
    static int getProgressFillWidth (int percent) noexcept;

private:
    juce::WeakReference<InternalPlugin> processor;
    int dotCounter = 0;

    bool isDownloading() const;
    bool isLoading() const;
    /** Takes the parent's size (the monitor area's without a parent), keeping the position. */
    void coverParent();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NotificationScreen)
};
