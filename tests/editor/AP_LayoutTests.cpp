// The frame around a processor's controls: its size from the inner editor, the top bar's places
// by wrapper type, the favourites bar, extra top-bar components and the disabled shading.

#include "editor/EditorTestSupport.h"
#include "gui_kit/EffectEditorRegistry.h"
#include "support/ImageChecks.h"
#include "gui_kit/views/CPU_Monitor.h"
#include "gui_kit/controls/QM_Button.h"
#include "online/windows/NotificationScreen.h"

namespace
{
using namespace fervor::test;

// Builds a real frame around the editor that the registry makes for a test processor, then reads
// child bounds or rendered pixels back and compares them with worked-out values. Each test
// declares the processor before the frame, so the frame and the editor inside it are destroyed
// first. A button click arrives through the message queue, so the checks after one pump messages
// until the new height appears. Direct resizes and added components are checked at once, without
// pumping.
class AP_LayoutTest : public EditorTest {};

TEST_F (AP_LayoutTest, SizeFollowsTheInnerEditorAndTheFavouritesBar)
{
    EditorTestProcessor p;
    AP_Layout layout (EffectEditorRegistry::make (p), p);

    EXPECT_EQ (layout.getWidth(), 1086);
    EXPECT_EQ (layout.getHeight(), 749);
    EXPECT_EQ (layout.getInnerEditor()->getPosition(), juce::Point<int> (4, 26));
    EXPECT_FALSE (layout.getFavouritesBar().isVisible());

    layout.favouritesButton.triggerClick();
    // Opening the bar adds 38 pixels, 749 to 787, and moves the inner editor down by the same
    // amount, from y 26 to 64. The assertion stops the test here if the height never changes,
    // since the positions below would then be meaningless.
    ASSERT_TRUE (pumpUntil ([&] { return layout.getHeight() == 787; }));
    EXPECT_EQ (layout.getWidth(), 1086);
    EXPECT_TRUE (layout.getFavouritesBar().isVisible());
    EXPECT_EQ (layout.getFavouritesBar().getBounds(), juce::Rectangle<int> (4, 25, 1078, 35));
    EXPECT_EQ (layout.getInnerEditor()->getY(), 64);

    layout.favouritesButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return layout.getHeight() == 749; }));
    EXPECT_FALSE (layout.getFavouritesBar().isVisible());

    // The inner editor growing makes the frame grow with it.
    layout.getInnerEditor()->setSize (500, 300);
    // The frame sits at the origin, so its bottom-right corner equals its size: 500 + 4 + 4 wide,
    // and 26 + 300 + 8 high.
    EXPECT_EQ (layout.getBounds().getBottomRight(), juce::Point<int> (508, 334));
    // The busy overlay covers the whole frame.
    EXPECT_EQ (layout.getBusyOverlay().getBounds(), layout.getLocalBounds());
}

TEST_F (AP_LayoutTest, EnableAndLiveButtonsOnlyForEffectsInAPlugInHost)
{
    struct Case
    {
        const char* what;
        juce::AudioProcessor::WrapperType wrapper;
        bool instrument;
        // Left edge of the first preset control. With both buttons shown it is 4 + 18 + 18 + 4 =
        // 44, without them just the margin of 4. It also tells the loop which button checks apply.
        int previousX;
    };

    const Case cases[] = {
        { "effect in a VST3 host", juce::AudioProcessor::wrapperType_VST3, false, 44 },
        { "instrument in a VST3 host", juce::AudioProcessor::wrapperType_VST3, true, 4 },
        { "effect in the standalone program", juce::AudioProcessor::wrapperType_Standalone, false, 4 },
    };

    for (const auto& c : cases)
    {
        const auto buses = c.instrument ? InternalPluginTestProcessor::instrument() : InternalPluginTestProcessor::stereoEffect();
        auto p = makeWithWrapperType<EditorTestProcessor> (c.wrapper, "Editor Test", 300, 200, buses);
        AP_Layout layout (EffectEditorRegistry::make (*p), *p);

        EXPECT_EQ (layout.previousButton.getX(), c.previousX) << c.what;
        EXPECT_EQ (layout.getPresetBox().getBounds(), juce::Rectangle<int> (c.previousX + 18, 4, 100, 18)) << c.what;
        EXPECT_EQ (layout.nextButton.getX(), c.previousX + 118) << c.what;
        EXPECT_EQ (layout.saveButton.getX(), c.previousX + 140) << c.what;
        EXPECT_EQ (layout.browseButton.getX(), c.previousX + 158) << c.what;
        EXPECT_EQ (layout.favouritesButton.getX(), c.previousX + 176) << c.what;
        EXPECT_EQ (layout.menuButton.getBounds(), juce::Rectangle<int> (308 - 22, 4, 18, 18)) << c.what;
        // Right-aligned items count back from the width, 300 + 8 = 308: the menu button spans 286
        // to 304 and the meter 232 to 282, each leaving a gap of 4.
        EXPECT_EQ (layout.getCpuMeter().getBounds(), juce::Rectangle<int> (308 - 22 - 54, 4, 50, 18)) << c.what;

        if (c.previousX == 44)
        {
            EXPECT_EQ (layout.getEnableButton().getBounds(), juce::Rectangle<int> (4, 4, 18, 18)) << c.what;
            EXPECT_EQ (layout.getLiveButton().getBounds(), juce::Rectangle<int> (22, 4, 18, 18)) << c.what;
        }
        else
        {
            EXPECT_TRUE (layout.getEnableButton().getBounds().isEmpty()) << c.what;
            EXPECT_TRUE (layout.getLiveButton().getBounds().isEmpty()) << c.what;
        }
    }
}

TEST_F (AP_LayoutTest, ExtraTopBarComponentsFollowTheBrowseButtonWithClampedHeights)
{
    EditorTestProcessor p;
    AP_Layout layout (EffectEditorRegistry::make (p), p);
    // These live on the stack after the frame, so they go first, and a JUCE component leaves its
    // parent when destroyed.
    juce::Component tall, flat;
    tall.setSize (60, 30);
    flat.setSize (40, 2);

    layout.addToTopBar (&tall);
    layout.addToTopBar (&flat);

    const int x = layout.browseButton.getRight() + 25;
    EXPECT_EQ (tall.getBounds(), juce::Rectangle<int> (x, 5, 60, 20));
    // Heights are held between 5 and 20, so 30 becomes 20 and 2 becomes 5. Widths are kept, and
    // the second component starts where the first ends.
    EXPECT_EQ (flat.getBounds(), juce::Rectangle<int> (x + 60, 5, 40, 5));
    EXPECT_EQ (tall.getParentComponent(), &layout);
    EXPECT_FALSE (tall.isVisible());   // its visibility stays its own
}

TEST_F (AP_LayoutTest, DisabledProcessorShadesEverythingBelowTheTopBar)
{
    EditorTestProcessor p;
    AP_Layout layout (EffectEditorRegistry::make (p), p);
    // "Live" goes off before the reference picture, so only the enabled state differs between the
    // first two renders.
    p.liveParam.setPlainValue (0.0f);

    const auto enabled = render (layout);
    p.enabledParam.setPlainValue (0.0f);
    const auto waiting = render (layout);
    p.liveParam.setPlainValue (1.0f);
    const auto live = render (layout);

    // A point in the inner editor's area: the shade pulls it towards the background by its
    // alpha, 0xbf with "Live" off and 0x59 with "Live" on.
    auto pull = [&] (const juce::Image& shaded)
    {
        int sum = 0;
        for (auto pt : { juce::Point<int> (300, 400), juce::Point<int> (900, 200), juce::Point<int> (40, 700) })
            sum += pixels::distance (shaded.getPixelAt (pt.x, pt.y), enabled.getPixelAt (pt.x, pt.y));
        return sum;
    };

    // Also guards the division below against zero.
    ASSERT_GT (pull (live), 0);
    // A blend shifts a pixel by alpha times its distance from the background, so the colours
    // cancel out in the ratio: 191 / 89 is about 2.15. The tolerance absorbs rounding to whole
    // colour steps.
    EXPECT_NEAR ((double) pull (waiting) / (double) pull (live), (double) 0xbf / (double) 0x59, 0.3);
    // The top bar itself is never shaded.
    EXPECT_EQ (waiting.getPixelAt (700, 10), enabled.getPixelAt (700, 10));
}
} // namespace
