// The windows that the top bar and its menu open for a processor: each a titled panel that owns
// its content, inside a dimming overlay, owned by nobody but itself; nothing while no maker is
// installed.

#include "core/SharedConstants.h"
#include "editor/EditorTestSupport.h"
#include "editor/FramePanels.h"
#include "gui_kit/Screen.h"
#include "gui_kit/SettingsWindow.h"
#include "support/ProcessorWaits.h"

namespace
{
using namespace fervor::test;

juce::Component* lastPanel = nullptr;

juce::Component* makePanel()
{
    lastPanel = new juce::Component ("panel");
    lastPanel->setSize (200, 100);
    return lastPanel;
}

class FrameWindowsTest : public EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        lastPanel = nullptr;
        FramePanels::presetSavePanel.install ([] (InternalPlugin&) { return makePanel(); });
        FramePanels::presetBrowser.install ([] (InternalPlugin&) { return makePanel(); });
        FramePanels::accountWindow.install ([] (InternalPlugin&) { return makePanel(); });
        FramePanels::automationWindow.install ([] (InternalPlugin&) { return makePanel(); });
        FramePanels::updaterWindow.install ([] { return makePanel(); });
        FramePanels::audioSettings.install ([] (juce::AudioDeviceManager&) { return makePanel(); });
    }

    void TearDown() override
    {
        for (auto* hook : { &FramePanels::presetSavePanel, &FramePanels::presetBrowser,
                            &FramePanels::accountWindow, &FramePanels::automationWindow })
            hook->install (nullptr);

        FramePanels::updaterWindow.install (nullptr);
        FramePanels::audioSettings.install (nullptr);
        SettingsWindow::removeEveryPanelFromDesktop();
        EXPECT_TRUE (drainMessageQueue (2));
        EditorTest::TearDown();
    }
};

TEST_F (FrameWindowsTest, EachOpensItsPanelTitledInAnOverlay)
{
    struct Case
    {
        const char* title;
        std::function<void (AP_Layout&)> open;
    };

    const Case cases[] = {
        { "Save Preset", [] (AP_Layout& l) { l.saveButton.triggerClick(); } },
        { "Editor Test Presets", [] (AP_Layout& l) { l.browseButton.triggerClick(); } },
        { "My Account", [] (AP_Layout& l) { AP_Layout::menuItemChosen (1, &l); } },
        { "Audio & Midi", [] (AP_Layout& l) { AP_Layout::menuItemChosen (2, &l); } },
        { "Automation", [] (AP_Layout& l) { AP_Layout::menuItemChosen (4, &l); } },
        { "Quillmoor Software Plugins", [] (AP_Layout& l) { AP_Layout::menuItemChosen (5, &l); } },
    };

    auto p = makeWithWrapperType<EditorTestProcessor> (juce::AudioProcessor::wrapperType_Standalone);
    AP_Layout layout (p->createEffectEditor(), *p);

    for (const auto& c : cases)
    {
        lastPanel = nullptr;
        c.open (layout);
        ASSERT_TRUE (pumpUntil ([] { return lastPanel != nullptr; })) << c.title;

        auto* window = dynamic_cast<SettingsWindow*> (lastPanel->getParentComponent());
        ASSERT_NE (window, nullptr) << c.title;
        EXPECT_EQ (window->getTitle(), c.title);
        EXPECT_EQ (window->getOwner(), p.get()) << c.title;
        EXPECT_NE (dynamic_cast<Screen*> (window->getParentComponent()), nullptr) << c.title;
    }

    // The processor's panels close with it.
    SettingsWindow::removeAllFromDesktop (p.get());
}

TEST_F (FrameWindowsTest, AudioAndMidiOpensNothingInAPlugIn)
{
    auto p = makeWithWrapperType<EditorTestProcessor> (juce::AudioProcessor::wrapperType_VST3);
    AP_Layout layout (p->createEffectEditor(), *p);

    AP_Layout::menuItemChosen (2, &layout);
    AP_Layout::menuItemChosen (0, &layout);
    ASSERT_TRUE (drainMessageQueue());
    EXPECT_EQ (lastPanel, nullptr);
}

TEST_F (FrameWindowsTest, DebugModeShowsTheOpenGLToggleOfTheTopLevelEditor)
{
    EditorTestProcessor p ("Top Editor");
    p.setUpTopLevel();

    {
        AP_Editor editor (p.createEffectEditor(), p);
        auto& toggle = editor.getOpenGLButton();
        EXPECT_FALSE (toggle.isVisible());

        AP_Layout::menuItemChosen (6, &editor.getLayout());
        editor.setSize (1086, 749);
        editor.resized();
        EXPECT_TRUE (toggle.isVisible());
        EXPECT_EQ (toggle.getBounds(), juce::Rectangle<int> (1086 / 2 - 50, 30, 60, 20));

        toggle.triggerClick();
        ASSERT_TRUE (pumpUntil ([&] { return editor.getOpenGLContext().getTargetComponent() == nullptr; }));
        toggle.triggerClick();
        ASSERT_TRUE (pumpUntil ([&] { return editor.getOpenGLContext().getTargetComponent() == &editor; }));
    }

    p.releaseJobs();
    ASSERT_TRUE (waitUntilIdle (p));
}
} // namespace
