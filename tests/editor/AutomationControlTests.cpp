// The automation editor: its controls edit the published automator, its size rule and layout,
// its picture, and the frame's "Automation" window, which closes when its processor goes.

#include "editor/AutomationTestSupport.h"
#include "gui_kit/EffectEditorRegistry.h"
#include "editor/AP_Layout.h"
#include "editor/AutomationControl.h"
#include "editor/EditorInstall.h"
#include "support/ImageChecks.h"
#include "gui_kit/Screen.h"
#include "gui_kit/SettingsWindow.h"
#include "support/ProcessorWaits.h"

#include <thread>

namespace
{
using namespace fervor::test;

class AutomationControlTest : public EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        installEditorFrame();   // the frame's automation window
    }

    void TearDown() override
    {
        SettingsWindow::removeEveryPanelFromDesktop();
        EXPECT_TRUE (drainMessageQueue (2));
        EditorTest::TearDown();
    }

    /** Starts the parameter's automation from the list's "add" menu and waits until the controls
        show it. */
    static void addAndShow (AutomationControl& control, AutomationTestProcessor& p, const juce::String& name)
    {
        AutomationList::parameterMenuItemChosen (p.indexOf (name) + 1, &control.getList());
        ASSERT_TRUE (pumpUntil ([&] { return control.getValueParameter() == &p.named (name); })) << name;
    }

    /** Opens the frame's "Automation" window for the processor (the frame closes again, as a
        host's editor may while the window stays) and returns the editor in it. */
    static AutomationControl* openAutomationWindow (InternalPlugin& p)
    {
        AP_Layout layout (EffectEditorRegistry::make (p), p);
        AP_Layout::menuItemChosen (4, &layout);
        AutomationControl* editor = nullptr;

        pumpUntil ([&]
        {
            auto& desktop = juce::Desktop::getInstance();

            for (int i = 0; i < desktop.getNumComponents(); ++i)
                if (auto* screen = dynamic_cast<Screen*> (desktop.getComponent (i)))
                    if (auto* w = dynamic_cast<SettingsWindow*> (screen->getContent()); w != nullptr && w->getTitle() == "Automation")
                        editor = dynamic_cast<AutomationControl*> (w->getContent());

            return editor != nullptr;
        });

        return editor;
    }

    /** A press and release at a relative position of a bar control (x across, y up). */
    static void click (QM_Slider& slider, float x, float y)
    {
        const juce::Point<float> at (x * (float) slider.getWidth(), (1.0f - y) * (float) slider.getHeight());
        slider.mouseDown (mouseEventAt (slider, at));
        slider.mouseUp (mouseEventAt (slider, at));
    }
};

TEST_F (AutomationControlTest, ControlsEditThePublishedAutomator)
{
    AutomationTestProcessor p;
    AutomationControl control;
    control.setProcessor (&p);

    // Nothing published: the value control shows the own base, the others are bound to nothing.
    EXPECT_EQ (control.getValueControl().getParam()->getName (1024), "Base");
    EXPECT_EQ (control.getRangeControl().getParam()->getValueObject(), nullptr);
    EXPECT_EQ (control.getRateControl().getParam()->getValueObject(), nullptr);
    EXPECT_EQ (control.getGraph().getGenerator(), nullptr);
    EXPECT_EQ (control.getGraph().getRateParameter(), nullptr);

    addAndShow (control, p, "Cutoff");
    auto* automator = p.named ("Cutoff").findAutomator();
    ASSERT_NE (automator, nullptr);
    EXPECT_EQ (control.getValueControl().getParam(), &p.named ("Cutoff"));
    EXPECT_EQ (control.getValueControl().getName(), "Cutoff");

    // The graph traces the automator's oscillator, its pad sets rate and depth, and its selector
    // the oscillator's shape.
    auto& graph = control.getGraph();
    EXPECT_EQ (graph.getGenerator(), &automator->getOscillator());
    EXPECT_EQ (graph.getRateParameter(), control.getRateControl().getParam());
    EXPECT_EQ (graph.getDepthParameter(), control.getRangeControl().getParam());
    graph.getWaveSelector().setSelectedIndex (3);
    EXPECT_TRUE (pumpUntil ([&] { return automator->getOscillator().getWaveType() == 3; }));

    click (control.getRangeControl(), 0.5f, 1.0f);    // top of the vertical bar: full depth
    EXPECT_FLOAT_EQ (automator->getDepth().getValue(), 100.0f);

    click (control.getRateControl(), 1.0f, 0.5f);     // right end: the longest cycle
    EXPECT_FLOAT_EQ (automator->getRate().getValue(), 4.0f);

    click (control.getSkewControl(), 0.0f, 0.5f);
    EXPECT_FLOAT_EQ (automator->getSkew().getValue(), -100.0f);

    click (control.getPhaseControl(), 1.0f, 0.5f);
    EXPECT_FLOAT_EQ (automator->getPhase().getValue(), 180.0f);

    // While the automation runs the value control moves its base, not the value it writes.
    click (control.getValueControl(), 0.25f, 0.5f);
    EXPECT_NEAR (automator->getBaseValue(), 0.25f, 0.01f);

    // Another row binds the controls to that automator; the first keeps its settings.
    addAndShow (control, p, "Drive");
    auto* drive = p.named ("Drive").findAutomator();
    EXPECT_EQ (control.getRangeControl().getParam()->getValueObject(), &drive->getDepth());
    EXPECT_FLOAT_EQ (automator->getDepth().getValue(), 100.0f);
    EXPECT_FLOAT_EQ (drive->getDepth().getValue(), 50.0f);
}

TEST_F (AutomationControlTest, TallEditorCutsItsHeightAndLaysOutItsParts)
{
    struct Case { int w, h, expectedHeight; };

    for (auto c : { Case { 600, 500, 396 }, Case { 620, 320, 320 }, Case { 100, 66, 66 }, Case { 100, 67, 66 } })
    {
        AutomationControl control;
        control.setTopLeftPosition (7, 9);
        control.setSize (c.w, c.h);
        EXPECT_EQ (control.getBounds(), juce::Rectangle<int> (7, 9, c.w, c.expectedHeight)) << c.w << " x " << c.h;
    }

    // 620 x 320: the controls in the left half (306 wide), the list beside them. A fader keeps
    // at least 14 pixels of height, so the rate control ends a pixel lower than placed.
    AutomationControl control;
    EXPECT_EQ (control.getRangeControl().getBounds(), juce::Rectangle<int> (4, 4, 13, 192));
    EXPECT_EQ (control.getRateControl().getBounds(), juce::Rectangle<int> (17, 196, 288, 14));
    EXPECT_EQ (control.getValueControl().getBounds(), juce::Rectangle<int> (4, 214, 302, 52));
    EXPECT_EQ (control.getSkewControl().getBounds(), juce::Rectangle<int> (4, 266, 151, 52));
    EXPECT_EQ (control.getPhaseControl().getBounds(), juce::Rectangle<int> (155, 266, 151, 52));
    EXPECT_EQ (control.getGraph().getBounds(), juce::Rectangle<int> (17, 4, 288, 192));
    EXPECT_EQ (control.getList().getBounds(), juce::Rectangle<int> (309, 4, 303, 312));
}

TEST_F (AutomationControlTest, WindowClosesWhenItsProcessorGoes)
{
    auto p = std::make_unique<AutomationTestProcessor>();
    auto* editor = openAutomationWindow (*p);
    ASSERT_NE (editor, nullptr);
    addAndShow (*editor, *p, "Drive");
    const juce::Component::SafePointer<juce::Component> shown (editor);

    p.reset();
    EXPECT_EQ (shown.getComponent(), nullptr);

    // Messages still on their way touch nothing of either.
    EXPECT_TRUE (drainMessageQueue (2));
}

TEST_F (AutomationControlTest, WindowClosesWhenItsTopLevelProcessorGoesOnAnotherThread)
{
    auto p = std::make_unique<AutomationTestProcessor>();
    p->setUpTopLevel();
    auto* editor = openAutomationWindow (*p);
    ASSERT_NE (editor, nullptr);
    addAndShow (*editor, *p, "Cutoff");
    ASSERT_TRUE (waitUntilIdle (*p));
    const juce::Component::SafePointer<juce::Component> shown (editor);

    // A host may let its plug-in go on a thread of its own; the window goes under the message
    // manager's lock, while the message thread keeps running.
    std::atomic<bool> deleted { false };
    std::thread host ([&] { p.reset(); deleted = true; });
    const bool finished = pumpUntil ([&] { return deleted.load(); }, 20000);
    host.join();
    ASSERT_TRUE (finished);

    EXPECT_EQ (shown.getComponent(), nullptr);
    EXPECT_TRUE (drainMessageQueue (2));
}

TEST_F (AutomationControlTest, PictureShowsThePanelOnlyWhenItDrawsOne)
{
    AutomationTestProcessor p;
    AutomationControl control;
    control.setProcessor (&p);
    addAndShow (control, p, "Resonance");

    const auto withPanel = render (control);
    savePng (withPanel, "AutomationControl");
    control.drawsPanel = false;
    const auto bare = render (control);

    // Above the controls the panel is the only thing drawn.
    const juce::Rectangle<int> strip (40, 1, 200, 2);
    EXPECT_GT (pixels::countDiffering (withPanel, strip, juce::Colours::transparentBlack, 8), 300);
    EXPECT_EQ (pixels::countDiffering (bare, strip, juce::Colours::transparentBlack, 0), 0);

    // The list shows the row.
    EXPECT_GT (pixels::countDiffering (withPanel, control.getList().getBounds().withHeight (20).reduced (12, 4),
                                       control.getList().findColour (Palette::outline), 60), 20);
}

TEST_F (AutomationControlTest, FrameMenuOpensTheEditorForItsProcessor)
{
    AutomationTestProcessor p;
    p.named ("Drive").getAutomator()->setRunning (true);
    auto* editor = openAutomationWindow (p);
    ASSERT_NE (editor, nullptr);

    EXPECT_EQ (editor->getProcessor(), &p);
    EXPECT_FALSE (editor->drawsPanel);
    EXPECT_EQ (editor->getList().getNames(), juce::StringArray ("Drive"));
    EXPECT_TRUE (pumpUntil ([&] { return editor->getValueParameter() == &p.named ("Drive"); }));
}
} // namespace
