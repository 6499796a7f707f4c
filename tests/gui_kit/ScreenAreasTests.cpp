// The display helpers read the reported displays and fall back to a fixed area without one.

#include "support/GuiKitTestSupport.h"
#include "gui_kit/ScreenAreas.h"

namespace
{
    // Builds one reported display. The value initialisation zeroes whatever is not set here, and a
    // scale of 1 keeps logical and physical pixels equal.
    juce::Displays::Display display (juce::Rectangle<int> total, juce::Rectangle<int> user, bool isMain)
    {
        juce::Displays::Display d {};
        d.isMain = isMain;
        d.totalArea = total;
        d.userArea = user;
        d.scale = 1.0;
        d.dpi = 96.0;
        return d;
    }
}

TEST (ScreenAreas, WithoutAReportedDisplayEveryAreaIsTheFallback)
{
    // The empty list replaces the reported displays until this object goes out of scope.
    const ScopedReportedDisplays none ({});
    juce::Component c;
    c.setBounds (5000, 5000, 100, 100);

    EXPECT_FALSE (isDisplayAvailable());
    EXPECT_TRUE (getReportedDisplays().isEmpty());
    EXPECT_EQ (getPrimaryUserArea(), fallbackMonitorArea);
    EXPECT_EQ (getMonitorAreaFor (c), fallbackMonitorArea);
}

TEST (ScreenAreas, AComponentGetsTheDisplayItOverlapsMost)
{
    // The displays touch at x = 1000. Their work areas are smaller than their total areas, so the
    // results show which of the two is returned.
    const juce::Rectangle<int> left (0, 0, 1000, 800), right (1000, 0, 1200, 900);
    const ScopedReportedDisplays two (juce::Array<juce::Displays::Display> { display (left, left.withTrimmedTop (30), true),
                                        display (right, right.withTrimmedBottom (40), false) });
    juce::Component c;

    c.setBounds (900, 100, 300, 100);   // two thirds on the right display
    // 100 pixels lie on the left and 200 on the right, giving the right work area: (1000, 0), 1200
    // x 860.
    EXPECT_EQ (getMonitorAreaFor (c), right.withTrimmedBottom (40));
    c.setBounds (850, 100, 200, 100);   // three quarters on the left one
    EXPECT_EQ (getMonitorAreaFor (c), left.withTrimmedTop (30));

    EXPECT_TRUE (isDisplayAvailable());
    EXPECT_EQ (getPrimaryUserArea(), left.withTrimmedTop (30));
}

TEST (ScreenAreas, NoMainDisplayOrAnEmptyWorkAreaFallsBack)
{
    {
        // A display is listed, but without a main one it counts as none.
        const ScopedReportedDisplays notMain (juce::Array<juce::Displays::Display> { display ({ 0, 0, 800, 600 }, { 0, 0, 800, 600 }, false) });
        EXPECT_FALSE (isDisplayAvailable());
        EXPECT_EQ (getPrimaryUserArea(), fallbackMonitorArea);
    }
    {
        const ScopedReportedDisplays emptyWorkArea (juce::Array<juce::Displays::Display> { display ({ 0, 0, 800, 600 }, {}, true) });
        // Availability needs only a main display; the primary area also needs a work area that is
        // not empty.
        EXPECT_TRUE (isDisplayAvailable());
        EXPECT_EQ (getPrimaryUserArea(), fallbackMonitorArea);
    }
}

TEST (ScreenAreas, ScopedDisplaysNestAndRestoreTheDesktopsList)
{
    const auto& desktop = juce::Desktop::getInstance().getDisplays().displays;
    // Addresses are compared, not contents: without an override the helper hands out the desktop's
    // own list.
    EXPECT_EQ (&getReportedDisplays(), &desktop);
    {
        const ScopedReportedDisplays outer (juce::Array<juce::Displays::Display> { display ({ 0, 0, 640, 480 }, { 0, 0, 640, 480 }, true) });
        {
            const ScopedReportedDisplays inner ({});
            EXPECT_FALSE (isDisplayAvailable());
        }
        // The inner scope has ended, so the outer list is in force again, not the desktop's.
        EXPECT_EQ (getPrimaryUserArea(), juce::Rectangle<int> (0, 0, 640, 480));
    }
    EXPECT_EQ (&getReportedDisplays(), &desktop);
}
