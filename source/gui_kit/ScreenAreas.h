#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/*  Display areas that never fail: a host without a reported display (headless, or a display
    server that lists nothing) gets a fixed 1920 x 1080 area at the origin instead of a crash. */

/** The work area assumed when no display is reported. */
inline const juce::Rectangle<int> fallbackMonitorArea { 0, 0, 1920, 1080 };

/** The user area of the display that holds most of the component (message thread). */
juce::Rectangle<int> getMonitorAreaFor (const juce::Component&);

/** The user area (work area without task bars) of the primary display (message thread). */
juce::Rectangle<int> getPrimaryUserArea();

/** False when the windowing system reports no display: nothing may be put on the desktop then. */
bool isDisplayAvailable();
