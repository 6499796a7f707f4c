// The windows that the top bar and its menu open for a processor: each a titled panel that owns
// its content, inside a dimming overlay, owned by its processor and closed when it goes; nothing
// while no maker is installed.

#include "core/SharedConstants.h"
#include "gui_kit/EffectEditorRegistry.h"
#include "editor/EditorTestSupport.h"
#include "editor/FramePanels.h"
#include "gui_kit/Screen.h"
#include "gui_kit/SettingsWindow.h"
#include "support/ProcessorWaits.h"
#include "support/ScopedHook.h"

namespace
{
using namespace fervor::test;

// Not owned here. Null means that no panel maker has run since the last reset, which open and the
// tests use as the sign that no window came up.
juce::Component* lastPanel = nullptr;

juce::Component* makePanel()
{
    lastPanel = new juce::Component ("panel");
    lastPanel->setSize (200, 100);
    return lastPanel;
}

// Gives makePanel the signature of the hooks that take a processor; the processor itself is
// ignored.
juce::Component* makeProcessorPanel (InternalPlugin&)  { return makePanel(); }

/** Each window of the frame, by title, and how the frame opens it. */
struct WindowCase
{
    // Serves both as the expected window title and as the name of the case in failure messages.
    const char* title;
    void (*open) (AP_Layout&);
};

// The second title starts with the processor's name, so this table fits a processor that keeps the
// default name "Editor Test". The menu ids skip 3, since that item opens a panel inside the frame
// and not a window.
const WindowCase windowCases[] = {
    { "Save Preset", [] (AP_Layout& l) { l.saveButton.triggerClick(); } },
    { "Editor Test Presets", [] (AP_Layout& l) { l.browseButton.triggerClick(); } },
    { "My Account", [] (AP_Layout& l) { AP_Layout::menuItemChosen (1, &l); } },
    { "Audio & Midi", [] (AP_Layout& l) { AP_Layout::menuItemChosen (2, &l); } },
    { "Automation", [] (AP_Layout& l) { AP_Layout::menuItemChosen (4, &l); } },
    { "Quillmoor Software Plugins", [] (AP_Layout& l) { AP_Layout::menuItemChosen (5, &l); } },
};

class FrameWindowsTest : public EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        lastPanel = nullptr;
    }

    // The windows go first and the queue is drained while the fixture is still whole, so that no
    // pending message reaches the base class's clean-up or the next test.
    void TearDown() override
    {
        SettingsWindow::removeEveryPanelFromDesktop();
        EXPECT_TRUE (drainMessageQueue (2));
        EditorTest::TearDown();
    }

    /** Opens the window and returns it (null when none opened). */
    static SettingsWindow* open (const WindowCase& c, AP_Layout& layout)
    {
        // Without this reset the panel of an earlier case would satisfy the wait below at once.
        lastPanel = nullptr;
        c.open (layout);

        // A triggered button click arrives as a later message, so the maker may not have run when
        // c.open returns.
        if (! pumpUntil ([] { return lastPanel != nullptr; }))
            return nullptr;

        // The panel must sit directly in the window; with any other parent the cast gives null,
        // which callers treat as not opened.
        return dynamic_cast<SettingsWindow*> (lastPanel->getParentComponent());
    }

    using PanelMaker = FramePanels::ProcessorPanelMaker;
    // Each hook gets a maker that goes through makePanel, so whichever window is opened, its
    // content ends up in lastPanel.
    const ScopedHook<PanelMaker> savePanel { FramePanels::presetSavePanel, makeProcessorPanel };
    const ScopedHook<PanelMaker> browser { FramePanels::presetBrowser, makeProcessorPanel };
    const ScopedHook<PanelMaker> account { FramePanels::accountWindow, makeProcessorPanel };
    const ScopedHook<PanelMaker> automation { FramePanels::automationWindow, makeProcessorPanel };
    const ScopedHook<juce::Component* ()> updater { FramePanels::updaterWindow, makePanel };
    // This hook is handed the device manager, so it needs an adapter of its own around makePanel.
    const ScopedHook<juce::Component* (juce::AudioDeviceManager&)> audioSettings {
        FramePanels::audioSettings, [] (juce::AudioDeviceManager&) { return makePanel(); }
    };
};

TEST_F (FrameWindowsTest, EachOpensItsPanelTitledInAnOverlay)
{
    // Standalone, because "Audio & Midi" opens nothing in a plug-in and its case would fail there.
    auto p = makeWithWrapperType<EditorTestProcessor> (juce::AudioProcessor::wrapperType_Standalone);
    AP_Layout layout (EffectEditorRegistry::make (*p), *p);

    for (const auto& c : windowCases)
    {
        auto* window = open (c, layout);
        ASSERT_NE (window, nullptr) << c.title;
        EXPECT_EQ (window->getTitle(), c.title);
        EXPECT_EQ (window->getOwner(), p.get()) << c.title;
        EXPECT_NE (dynamic_cast<Screen*> (window->getParentComponent()), nullptr) << c.title;
    }

    // The processor's panels close with it.
    SettingsWindow::removeAllFromDesktop (p.get());
}

TEST_F (FrameWindowsTest, EveryWindowClosesWhenItsProcessorGoesAndNoOther)
{
    auto p = makeWithWrapperType<EditorTestProcessor> (juce::AudioProcessor::wrapperType_Standalone);
    auto other = makeWithWrapperType<EditorTestProcessor> (juce::AudioProcessor::wrapperType_Standalone, "Other");
    // Safe pointers turn null when their component is deleted, so the checks below can tell that a
    // window is gone without touching freed memory.
    juce::Array<juce::Component::SafePointer<SettingsWindow>> windows;
    juce::Component::SafePointer<SettingsWindow> otherWindow;

    {
        // This scope ends the life of both layouts while both processors live on.
        AP_Layout layout (EffectEditorRegistry::make (*p), *p);

        for (const auto& c : windowCases)
        {
            // Added in the order of windowCases, so that an index into this array also finds the
            // title for the failure message.
            windows.add (open (c, layout));
            ASSERT_NE (windows.getLast().getComponent(), nullptr) << c.title;
        }

        AP_Layout otherLayout (EffectEditorRegistry::make (*other), *other);
        otherWindow = open (windowCases[1], otherLayout);
        ASSERT_NE (otherWindow.getComponent(), nullptr);
    }

    // The frames are gone (as a host deletes the editor first); the windows stay until their
    // processor goes, whatever they show.
    ASSERT_TRUE (drainMessageQueue (2));
    for (auto& w : windows)
        ASSERT_NE (w.getComponent(), nullptr);

    // No messages are pumped between this and the checks: the windows must be deleted by the time
    // the processor's destructor has returned.
    p.reset();
    for (int i = 0; i < windows.size(); ++i)
        EXPECT_EQ (windows[i].getComponent(), nullptr) << windowCases[i].title;

    EXPECT_NE (otherWindow.getComponent(), nullptr);
    EXPECT_TRUE (drainMessageQueue (2));

    other.reset();
    EXPECT_EQ (otherWindow.getComponent(), nullptr);
}

TEST_F (FrameWindowsTest, AudioAndMidiOpensNothingInAPlugIn)
{
    auto p = makeWithWrapperType<EditorTestProcessor> (juce::AudioProcessor::wrapperType_VST3);
    AP_Layout layout (EffectEditorRegistry::make (*p), *p);

    // Choice 2 is "Audio & Midi"; choice 0 is what a popup menu reports when it is dismissed.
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
        AP_Editor editor (EffectEditorRegistry::make (p), p);
        auto& toggle = editor.getOpenGLButton();
        EXPECT_FALSE (toggle.isVisible());

        // Item 6 switches on the shared debug mode, which EditorTest::TearDown switches off again.
        AP_Layout::menuItemChosen (6, &editor.getLayout());
        editor.setSize (1086, 749);
        // A component lays itself out again only when its size really changes, and the editor may
        // already have this size, so the layout is forced.
        editor.resized();
        EXPECT_TRUE (toggle.isVisible());
        EXPECT_EQ (toggle.getBounds(), juce::Rectangle<int> (1086 / 2 - 50, 30, 60, 20));

        // The first click must detach the OpenGL context from the editor and the second attach it
        // again. Both clicks arrive as messages, hence the waits.
        toggle.triggerClick();
        ASSERT_TRUE (pumpUntil ([&] { return editor.getOpenGLContext().getTargetComponent() == nullptr; }));
        toggle.triggerClick();
        ASSERT_TRUE (pumpUntil ([&] { return editor.getOpenGLContext().getTargetComponent() == &editor; }));
    }

    p.releaseJobs();
    ASSERT_TRUE (waitUntilIdle (p));
}
} // namespace
