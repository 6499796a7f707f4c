// The busy overlay over a processor's controls: shown while the processor's web client downloads
// or its state thread loads, hidden otherwise, transparent to the mouse.

#include "core/InternalPluginTestProcessor.h"
#include "support/GuiKitTestSupport.h"
#include "support/ImageChecks.h"
#include "online/OnlineTestSupport.h"
#include "online/windows/NotificationScreen.h"

namespace
{
using namespace fervor::test;
using Reply = FakeWebService::Reply;

/** A frame of the given size holding a button and, over it, the overlay for the processor. */
struct OverlayFrame
{
    // The overlay is added last, so it lies above the button, and with addChildComponent(), which
    // leaves it hidden: when it shows is its own decision.
    OverlayFrame (InternalPlugin* processor, int width = 300, int height = 150)
        : overlay (processor)
    {
        defaultStyleSheet();
        frame.setSize (width, height);
        frame.setVisible (true);
        button.setBounds (10, 10, 60, 20);
        frame.addAndMakeVisible (button);
        frame.addChildComponent (overlay);
        overlay.setBounds (frame.getLocalBounds());
    }

    juce::Component frame;
    juce::TextButton button { "under" };
    NotificationScreen overlay;
};

// Brings a processor into one of its two busy states and keeps it there while the overlay is
// examined. Downloads are held by the server, loads by the processor, and both are released before
// the test ends.
class NotificationScreenTest : public WebClientTest
{
protected:
    /** Starts a download from the fake service that does not finish until the stalls end. */
    void startStalledDownload (InternalPlugin& p)
    {
        server.serve ("media/pack.zip", Reply::stalled());
        p.webClient.downloadToFile (juce::URL (server.baseAddress() + "media/pack.zip"),
                                    userDataFolder.getChildFile ("pack.zip"));
        // A failed ASSERT in a helper leaves only the helper, so the test itself would go on.
        ASSERT_TRUE (pumpUntil ([&] { return p.webClient.isDownloading(); }));
    }

    void endDownload (InternalPlugin& p)
    {
        // The stall has to end first; otherwise the download could not finish and the wait would
        // run to its limit.
        server.releaseStalls();
        ASSERT_TRUE (pumpUntil ([&] { return ! p.webClient.isDownloading(); }, 20000));
    }
};

TEST_F (NotificationScreenTest, ShowsWhileDownloadingWithDotsCyclingOnePerTick)
{
    InternalPluginTestProcessor p;
    OverlayFrame f (&p);
    EXPECT_FALSE (f.overlay.isVisible());

    startStalledDownload (p);
    ASSERT_TRUE (pumpUntil ([&] { return f.overlay.isVisible(); }));

    // 1, 2, 3, 4 dots, then 1 again: one step per timer tick while visible.
    const int first = f.overlay.getNumDots();
    for (int step = 1; step <= 4; ++step)
    {
        // The cycle may be met at any count. With 3 dots at first, the four steps expect 4, 1, 2
        // and 3.
        const int expected = (first - 1 + step) % 4 + 1;
        ASSERT_TRUE (pumpUntil ([&] { return f.overlay.getNumDots() == expected; })) << "step " << step;
    }

    // The frame's controls are dimmed, and the panel stands in the middle.
    const auto picture = render (f.frame);
    // The same frame is drawn once without the overlay for comparison. The point (30, 20) lies on
    // the button, so the difference there is the dimming of a control.
    f.overlay.setVisible (false);
    const auto undimmed = render (f.frame);
    f.overlay.setVisible (true);
    EXPECT_GT (pixels::distance (picture.getPixelAt (30, 20), undimmed.getPixelAt (30, 20)), 8);
    EXPECT_GT (pixels::distinctColours (picture, { 75, 37, 150, 75 }), 4);

    endDownload (p);
    EXPECT_TRUE (pumpUntil ([&] { return ! f.overlay.isVisible(); }));
}

TEST_F (NotificationScreenTest, ProgressBarGrowsFromEighteenToHundredSixteenPixels)
{
    struct Case { int percent, width; };

    // The width grows by 98 pixels over the range, so 50 percent gives 18 + 49 = 67. Values
    // outside 0 to 100 are held at the ends: 150 gives 116 and -20 gives 18.
    for (auto c : { Case { 0, 18 }, Case { 50, 67 }, Case { 100, 116 }, Case { 150, 116 }, Case { -20, 18 } })
        EXPECT_EQ (NotificationScreen::getProgressFillWidth (c.percent), c.width) << c.percent << " %";
}

TEST_F (NotificationScreenTest, DrawnBarAtZeroPercentIsEighteenPixelsInTheTextColour)
{
    InternalPluginTestProcessor p;
    OverlayFrame f (&p, 400, 200);
    startStalledDownload (p);
    ASSERT_TRUE (pumpUntil ([&] { return f.overlay.isVisible(); }));
    // The stalled download keeps the figure at 0, so the picture below cannot catch the bar while
    // it grows.
    ASSERT_EQ (p.webClient.getDownloadPercent(), 0);

    const auto picture = render (f.frame);
    const auto text = f.overlay.findColour (Palette::text);
    // The fill row (y = H / 2 + 10) from x = W / 2 - 58.
    const juce::Rectangle<int> row (200 - 58, 100 + 10, 116, 1);
    EXPECT_EQ (pixels::countNear (picture, row, text, 12), 18);
    // The bar's outline is 120 wide.
    EXPECT_EQ (pixels::countNear (picture, { 200 - 60, 100 + 4, 120, 1 }, text, 12), 120);

    endDownload (p);
}

TEST_F (NotificationScreenTest, ShowsWhileLoadingAndHidesWhenTheLoadEnds)
{
    InternalPluginTestProcessor p;
    OverlayFrame f (&p);

    // Has to be set before the state is given, so that the load is held when it starts. The
    // processor's own state serves as a chunk it can read.
    p.holdApplyJobs = true;
    juce::MemoryBlock chunk;
    p.getStateInformation (chunk);
    p.setStateInformation (chunk.getData(), (int) chunk.getSize());
    // The job runs on another thread, so the test waits until it is really held.
    ASSERT_TRUE (pumpUntil ([&] { return p.jobHeld.load(); }));

    ASSERT_TRUE (pumpUntil ([&] { return f.overlay.isVisible(); }));
    EXPECT_GT (pixels::distinctColours (render (f.frame), { 75, 37, 150, 75 }), 4);

    p.releaseJobs();
    ASSERT_TRUE (pumpUntil ([&] { return ! p.isBusy(); }));
    EXPECT_TRUE (pumpUntil ([&] { return ! f.overlay.isVisible(); }));
}

TEST_F (NotificationScreenTest, ClicksReachTheControlsUnderneath)
{
    InternalPluginTestProcessor p;
    OverlayFrame f (&p);
    startStalledDownload (p);
    ASSERT_TRUE (pumpUntil ([&] { return f.overlay.isVisible(); }));

    // getComponentAt() returns the topmost component that accepts the point. The second point is
    // in the middle of the panel, where an overlay that took clicks would be returned in place of
    // the frame.
    EXPECT_EQ (f.frame.getComponentAt (20, 15), &f.button);
    EXPECT_EQ (f.frame.getComponentAt (150, 75), &f.frame);

    endDownload (p);
}

TEST_F (NotificationScreenTest, PanelIsHalfTheFrameCentred)
{
    InternalPluginTestProcessor p;
    OverlayFrame f (&p);
    p.holdApplyJobs = true;
    juce::MemoryBlock chunk;
    p.getStateInformation (chunk);
    p.setStateInformation (chunk.getData(), (int) chunk.getSize());
    ASSERT_TRUE (pumpUntil ([&] { return f.overlay.isVisible(); }));

    // Everything outside the panel is the half-transparent background; the panel is 150 x 75.
    f.button.setVisible (false);
    const auto picture = render (f.frame);
    // The pixel at (2, 2) is the reference for the backdrop, and what differs from it by more than
    // 2 is the panel. Half of 300 x 150, centred, starts at 75 and 37.5, hence the tolerance of
    // one pixel.
    const auto panel = pixels::boundsOfDiffering (picture, {}, picture.getPixelAt (2, 2), 2);
    EXPECT_NEAR (panel.getX(), 75, 1);
    EXPECT_NEAR (panel.getY(), 37, 1);
    EXPECT_NEAR (panel.getWidth(), 150, 2);
    EXPECT_NEAR (panel.getHeight(), 75, 2);
    // The frame paints nothing of its own, so this is the overlay's alpha alone: 128 of 255.
    EXPECT_EQ (picture.getPixelAt (2, 2).getAlpha(), 128);

    // The held job is let go and finished before the processor is destroyed at the end of the
    // test.
    p.releaseJobs();
    ASSERT_TRUE (pumpUntil ([&] { return ! p.isBusy(); }));
}

TEST_F (NotificationScreenTest, WithoutProcessorItStaysHiddenAndDrawsNothing)
{
    OverlayFrame none (nullptr);
    ASSERT_TRUE (drainMessageQueue());
    // The tick is called by hand, so the case without a processor is tested without waiting for
    // the timer.
    none.overlay.timerCallback();
    EXPECT_FALSE (none.overlay.isVisible());

    // On the heap, so that it can be destroyed while the overlay still exists.
    auto p = std::make_unique<InternalPluginTestProcessor>();
    OverlayFrame f (p.get());
    startStalledDownload (*p);
    ASSERT_TRUE (pumpUntil ([&] { return f.overlay.isVisible(); }));
    // Released first, so that the processor is not destroyed with its download still held by the
    // server.
    server.releaseStalls();
    p.reset();

    // The processor is gone: the overlay keeps its visibility and draws nothing.
    f.overlay.timerCallback();
    EXPECT_TRUE (f.overlay.isVisible());
    // With the button hidden as well, a blank picture can only mean that the overlay itself draws
    // nothing.
    f.button.setVisible (false);
    EXPECT_TRUE (isBlank (render (f.frame)));
}
} // namespace
