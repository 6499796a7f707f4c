#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/*  Display areas that never fail: a host without a reported display (headless, or a display
    server that lists nothing) gets a fixed 1920 x 1080 area at the origin instead of a crash.
    Every helper reads the displays through getReportedDisplays(), so code that uses them never
    dereferences a display the framework did not report (as Component::getParentMonitorArea does). */

/** The work area assumed when no display is reported. */
inline const juce::Rectangle<int> fallbackMonitorArea { 0, 0, 1920, 1080 };

/** The user area of the display that holds most of the component (message thread). */
juce::Rectangle<int> getMonitorAreaFor (const juce::Component&);

/** The user area (work area without task bars) of the primary display (message thread). */
juce::Rectangle<int> getPrimaryUserArea();

/** False when the windowing system reports no display: nothing may be put on the desktop then. */
bool isDisplayAvailable();

/** The displays the helpers above read: the desktop's list, or the one a
    ScopedReportedDisplays put in place (message thread). */
const juce::Array<juce::Displays::Display>& getReportedDisplays();

/** While it lives, the helpers read the given displays instead of the desktop's (an empty list
    stands for a host that reports no display). For tests; message thread only; they nest. */
class ScopedReportedDisplays
{
public:
    explicit ScopedReportedDisplays (juce::Array<juce::Displays::Display> displaysToReport);
    ~ScopedReportedDisplays();

private:
    juce::Array<juce::Displays::Display> displays;
    const juce::Array<juce::Displays::Display>* previous;

    JUCE_DECLARE_NON_COPYABLE (ScopedReportedDisplays)
};
