// The scalable editor window: its size from the remembered width, the aspect ratio, the display
// scale on narrow screens, the remembered colour scheme and the momentary "Live" switch.

#include "editor/EditorTestSupport.h"
#include "gui_kit/EffectEditorRegistry.h"
#include "support/RealMouseEvents.h"
#include "support/ProcessorWaits.h"

namespace
{
using namespace fervor::test;

class AP_EditorTest : public EditorTest {};

TEST_F (AP_EditorTest, EveryProcessorsEditorIsTheFrameAroundItsOwnComponent)
{
    EditorTestProcessor p;
    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditor());
    auto* frame = dynamic_cast<AP_Editor*> (editor.get());
    // The cast gives null for any other editor type, so the test has to stop here before frame is
    // used.
    ASSERT_NE (frame, nullptr);
    EXPECT_EQ (frame->getInnerEditor()->getName(), "inner");
    EXPECT_EQ (frame->getBounds().getBottomRight(), juce::Point<int> (1086, 749));
    EXPECT_TRUE (frame->isResizable());
}

TEST_F (AP_EditorTest, RememberedWidthSetsTheSizeAtTheLayoutsAspectRatio)
{
    EditorTestProcessor p;
    shared->setWindowSize (p.getName(), { 0, 0, 640, 900 });   // the remembered height is ignored

    AP_Editor editor (EffectEditorRegistry::make (p), p);
    EXPECT_EQ (editor.getWidth(), 640);
    // 640 x 749 / 1086 is 441.4, which becomes 441.
    EXPECT_EQ (editor.getHeight(), 441);

    // The layout keeps its design size and is drawn scaled to the window.
    EXPECT_EQ (editor.getLayout().getBounds(), juce::Rectangle<int> (0, 0, 1086, 749));
    // mat00 is the horizontal scale factor, here about 0.589.
    EXPECT_FLOAT_EQ (editor.getLayout().getTransform().mat00, 640.0f / 1086.0f);

    // Limits of 2/3 to 2 times the design size, at its aspect ratio.
    auto* constrainer = editor.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    // 1086 x 2 / 3 = 724 and 749 x 2 = 1498. The remembered 640 is below this minimum and was
    // still used above, so the constrainer does not widen a restored window.
    EXPECT_EQ (constrainer->getMinimumWidth(), 724);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1498);
    EXPECT_NEAR (constrainer->getFixedAspectRatio(), 1086.0 / 749.0, 1e-9);
}

TEST_F (AP_EditorTest, HeightAlwaysFollowsTheWidth)
{
    EditorTestProcessor p;
    AP_Editor editor (EffectEditorRegistry::make (p), p);

    editor.setSize (543, 999);
    // The exact result is 374.5; the expected height drops the half pixel.
    EXPECT_EQ (editor.getHeight(), 374);   // 749 x 543 / 1086

    // Opening the favourites bar keeps the width and makes the window taller by the scaled bar.
    editor.setSize (1086, 749);
    editor.getLayout().favouritesButton.triggerClick();
    // triggerClick only posts the click, so the message loop has to run before the height can
    // change. At full width the scale is 1 and the bar adds 787 - 749 = 38 pixels.
    ASSERT_TRUE (pumpUntil ([&] { return editor.getHeight() == 787; }));
    EXPECT_EQ (editor.getWidth(), 1086);
    EXPECT_NEAR (editor.getConstrainer()->getFixedAspectRatio(), 1086.0 / 787.0, 1e-9);
}

TEST_F (AP_EditorTest, RememberedSizeTallerThanEveryDisplayShrinksToItsHeight)
{
    struct Case { const char* what; juce::Array<juce::Displays::Display> displays; int expectedHeight; };

    const Case cases[] = {
        { "a 1280 x 800 display", { displayOf ({ 0, 0, 1280, 800 }) }, 760 },
        { "no display reported", {}, 1026 },   // the fallback area: never 0 x 0
    };

    for (const auto& c : cases)
    {
        // The replaced display list has to be in place before the editor is built, since the
        // constructor already settles the size checked below.
        const ScopedReportedDisplays displays (c.displays);
        EditorTestProcessor p;
        // 2000 x 749 / 1086 is about 1379, so the remembered size has the right proportions and is
        // too tall in both cases.
        shared->setWindowSize (p.getName(), { 0, 0, 2000, 1380 });

        AP_Editor editor (EffectEditorRegistry::make (p), p);
        EXPECT_EQ (editor.getHeight(), c.expectedHeight) << c.what;
        // The width shrinks with the height to keep the proportions, 760 giving about 1102; the
        // tolerance of 2 pixels absorbs rounding.
        EXPECT_NEAR (editor.getWidth(), c.expectedHeight * 1086.0 / 749.0, 2.0) << c.what;
        shared->setWindowSize (p.getName(), {});
    }
}

TEST_F (AP_EditorTest, NarrowDisplaysShrinkTheWholeInterface)
{
    struct Case { juce::Array<int> widths; float scale; };

    // The expected scales follow the narrowest display divided by 1280, capped at 1: 1024 / 1280 =
    // 0.8, even beside a 1920 display. A width of 0 is ignored, so { 0, 640 } gives 640 / 1280 =
    // 0.5, and an empty list gives 1.
    for (const auto& c : { Case { { 1024 }, 0.8f }, Case { { 1920, 1024 }, 0.8f }, Case { { 1280, 2560 }, 1.0f },
                           Case { {}, 1.0f }, Case { { 0, 640 }, 0.5f } })
        EXPECT_FLOAT_EQ (AP_Editor::displayScaleFor (c.widths), c.scale) << c.widths.size() << " displays";

    {
        const ScopedReportedDisplays narrow (juce::Array<juce::Displays::Display> { displayOf ({ 0, 0, 1024, 768 }) });
        EditorTestProcessor p;
        AP_Editor editor (EffectEditorRegistry::make (p), p);
        EXPECT_FLOAT_EQ (juce::Desktop::getInstance().getGlobalScaleFactor(), 0.8f);
    }
    {
        // The scale factor belongs to the whole desktop and outlives an editor, so this block also
        // shows that a new editor on a wide display brings it back from 0.8 to 1.
        const ScopedReportedDisplays wide (juce::Array<juce::Displays::Display> { displayOf ({ 0, 0, 1920, 1080 }) });
        EditorTestProcessor p;
        AP_Editor editor (EffectEditorRegistry::make (p), p);
        EXPECT_FLOAT_EQ (juce::Desktop::getInstance().getGlobalScaleFactor(), 1.0f);
    }
}

TEST_F (AP_EditorTest, ReopenedEditorHasTheLastWidthAndColourScheme)
{
    EditorTestProcessor p ("Top Editor");
    // The test after this one leaves this call out, and there the stored colours are not applied
    // and no OpenGL context is attached.
    p.setUpTopLevel();
    const auto seed = juce::Colour (0xff2a6f3c);

    {
        // The inner scope destroys the editor before the stored values are read, so they must have
        // been saved by the time it closed.
        AP_Editor editor (EffectEditorRegistry::make (p), p);
        sheet->setColourScheme (seed, 0.5f, 0.125f);
        editor.setSize (800, 600);
    }

    auto product = shared->getProductTree();
    EXPECT_EQ (product.getProperty ("UISeedColor").toString(), "ff2a6f3c");
    EXPECT_DOUBLE_EQ ((double) product.getProperty ("sat"), 0.5);
    EXPECT_DOUBLE_EQ ((double) product.getProperty ("contrast"), 0.125);
    EXPECT_EQ (shared->getWindowSize ("Top Editor").getWidth(), 800);

    // Switching to a different scheme first makes sure that the colours found after reopening were
    // restored from the settings and not simply left over.
    sheet->setColourScheme (juce::Colours::darkred, 1.0f, 0.0f);
    AP_Editor reopened (EffectEditorRegistry::make (p), p);
    EXPECT_EQ (reopened.getWidth(), 800);
    EXPECT_EQ (sheet->findColour (Palette::seed).getARGB(), seed.getARGB());
    EXPECT_FLOAT_EQ (sheet->saturation, 0.5f);
    // The third value given to setColourScheme is stored as "contrast" and comes back as
    // accentSaturation.
    EXPECT_FLOAT_EQ (sheet->accentSaturation, 0.125f);
    EXPECT_EQ (reopened.getOpenGLContext().getTargetComponent(), &reopened);
    EXPECT_TRUE ((bool) product.getProperty ("useGL"));

    p.releaseJobs();
    ASSERT_TRUE (waitUntilIdle (p));
}

TEST_F (AP_EditorTest, EditorsOfInnerProcessorsStoreButNeverApplyTheScheme)
{
    EditorTestProcessor p;
    const auto before = sheet->findColour (Palette::seed);
    // The stored seed is made to differ from the one in use, so applying it on opening would be
    // noticed.
    shared->getProductTree().setProperty ("UISeedColor", "ff102030", nullptr);

    {
        AP_Editor editor (EffectEditorRegistry::make (p), p);
        EXPECT_EQ (sheet->findColour (Palette::seed), before);
        EXPECT_EQ (editor.getOpenGLContext().getTargetComponent(), nullptr);
    }

    // Closing the editor replaced the stored ff102030 with the colour in use, written as
    // hexadecimal ARGB.
    EXPECT_EQ (shared->getProductTree().getProperty ("UISeedColor").toString(), juce::String::toHexString ((juce::int64) before.getARGB()));
    EXPECT_FALSE (shared->getProductTree().hasProperty ("useGL"));
}

TEST_F (AP_EditorTest, LiveSwitchEnablesTheProcessorWhileTheMouseIsDown)
{
    EditorTestProcessor p;
    AP_Editor editor (EffectEditorRegistry::make (p), p);
    editor.setSize (1086, 749);
    OnDesktop window (editor);

    if (! window.onDesktop())
        GTEST_SKIP() << "needs a display";

    // A press on a control of the inner editor (at 100, 100 of the inner editor).
    const juce::Point<float> onInnerButton (4 + 120, 26 + 115);
    // Confirms that the point really lies on the button; otherwise the presses below would say
    // nothing about a control inside the inner editor.
    ASSERT_EQ (editor.getComponentAt (onInnerButton.toInt()), p.innerButton);

    // With the live switch off, the same press must leave the processor disabled, so the change in
    // the second half can be put down to the switch.
    p.liveParam.setPlainValue (0.0f);
    p.enabledParam.setPlainValue (0.0f);
    window.press (onInnerButton, juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ (p.enabledParam.getPlainValue(), 0.0f);
    window.release (onInnerButton);

    p.liveParam.setPlainValue (1.0f);
    window.press (onInnerButton, juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ (p.enabledParam.getPlainValue(), 1.0f);
    window.release (onInnerButton);
    // The release puts the parameter back to 0, so the processor is enabled only while the button
    // is held.
    EXPECT_EQ (p.enabledParam.getPlainValue(), 0.0f);
}

} // namespace
