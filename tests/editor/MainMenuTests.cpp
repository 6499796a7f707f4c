// The main menu behind the top bar's menu button: its items by wrapper type and account role,
// and the actions that need no other window.

#include "core/SharedConstants.h"
#include "gui_kit/EffectEditorRegistry.h"
#include "editor/EditorTestSupport.h"
#include "editor/FramePanels.h"
#include "gui_kit/ColorShifter.h"
#include "gui_kit/views/CPU_Monitor.h"
#include "gui_kit/controls/CustomMenuItem.h"

namespace
{
using namespace fervor::test;

class MainMenuTest : public EditorTest
{
protected:
    // Undoes what signInAsContentEditor wrote to the shared data, before the base class restores
    // the rest.
    void TearDown() override
    {
        shared->clearUserData();
        shared->getSettings().removeValue (SettingsKeys::contentEditorAccounts);
        EditorTest::TearDown();
    }

    // The listed address and the user's address differ in case, so the closing assertion also
    // requires that the comparison ignores case.
    void signInAsContentEditor()
    {
        shared->getSettings().setValue (SettingsKeys::contentEditorAccounts, "editor@example.com");
        shared->getUserTree().setProperty ("id", 7, nullptr);
        shared->getUserTree().setProperty ("email", "Editor@Example.com", nullptr);
        ASSERT_TRUE (shared->isPrivilegedUser());
    }

    struct Item { int id; juce::String text; };

    // Reads one level of the menu only: the iterator does not descend into submenus, so "Admin"
    // counts as a single item.
    static juce::Array<Item> itemsOf (const juce::PopupMenu& menu)
    {
        juce::Array<Item> items;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            // Items drawn by a CustomMenuItem are read through their component, the others through
            // the item's plain text.
            auto* custom = dynamic_cast<CustomMenuItem*> (item.customComponent.get());
            items.add ({ item.itemID, custom != nullptr ? custom->getText() : item.text });
        }

        return items;
    }
};

TEST_F (MainMenuTest, ItemsByWrapperTypeAndRole)
{
    struct Case
    {
        const char* what;
        juce::AudioProcessor::WrapperType wrapper;
        bool privileged;
        juce::StringArray texts;
    };

    // The lists differ only by "Audio & Midi", which is expected for the standalone and undefined
    // wrapper types but not in a VST3. A content editor gets "Admin" added at the end of either
    // list.
    const juce::StringArray five { "My Account", "Audio & Midi", "Change Colors", "Automation", "Get Updates" };
    const juce::StringArray four { "My Account", "Change Colors", "Automation", "Get Updates" };

    const Case cases[] = {
        { "standalone", juce::AudioProcessor::wrapperType_Standalone, false, five },
        { "undefined", juce::AudioProcessor::wrapperType_Undefined, false, five },
        { "VST3", juce::AudioProcessor::wrapperType_VST3, false, four },
        { "VST3, content editor", juce::AudioProcessor::wrapperType_VST3, true, [&] { auto t = four; t.add ("Admin"); return t; }() },
        { "standalone, content editor", juce::AudioProcessor::wrapperType_Standalone, true, [&] { auto t = five; t.add ("Admin"); return t; }() },
    };

    for (const auto& c : cases)
    {
        // Each case starts signed out, so its role does not depend on where it stands in the
        // table.
        shared->clearUserData();
        if (c.privileged)
            signInAsContentEditor();

        auto p = makeWithWrapperType<EditorTestProcessor> (c.wrapper);
        AP_Layout layout (EffectEditorRegistry::make (*p), *p);

        juce::StringArray texts;
        for (const auto& item : itemsOf (layout.createMainMenu()))
            texts.add (item.text);

        EXPECT_EQ (texts, c.texts) << c.what;
    }
}

TEST_F (MainMenuTest, AdminSubmenuHasSixItemsInRotatingColours)
{
    signInAsContentEditor();
    EditorTestProcessor p;
    AP_Layout layout (EffectEditorRegistry::make (p), p);
    // Kept in a variable because the admin pointer below refers to a submenu that this menu owns;
    // a temporary would leave it dangling.
    const auto menu = layout.createMainMenu();

    const juce::PopupMenu* admin = nullptr;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == "Admin")
            admin = it.getItem().subMenu.get();

    ASSERT_NE (admin, nullptr);
    juce::StringArray texts;
    juce::Array<int> ids;
    juce::Array<juce::Colour> colours;

    for (juce::PopupMenu::MenuItemIterator it (*admin); it.next();)
    {
        texts.add (it.getItem().text);
        ids.add (it.getItem().itemID);
        colours.add (it.getItem().colour);
    }

    EXPECT_EQ (texts, juce::StringArray ({ "Show Debug", "Refresh Current Preset", "Refresh All Presets",
                                           "Download All Pack Presets", "Export Current", "Export All Packs" }));
    // These are the numbers that menuItemChosen receives, so the order of texts and ids has to
    // stay in step.
    EXPECT_EQ (ids, juce::Array<int> ({ 6, 7, 8, 9, 10, 11 }));
    EXPECT_EQ (colours[0], layout.findColour (Palette::text));

    // Each colour is compared with its neighbour and not with the first one, because colours are
    // rounded to whole channel values at every step. Over the five steps the hue turns by about
    // 0.1 of the circle.
    for (int i = 1; i < colours.size(); ++i)
        EXPECT_EQ (colours[i], colours[i - 1].withRotatedHue (0.02f)) << i;
}

TEST_F (MainMenuTest, MenuButtonShowsTheMenuAndDismissingItDoesNothing)
{
    if (! isDisplayAvailable())
        GTEST_SKIP() << "needs a display";

    EditorTestProcessor p;
    AP_Layout layout (EffectEditorRegistry::make (p), p);
    auto* modal = juce::ModalComponentManager::getInstance();
    // Taken as a baseline, so that the waits below see only the menu's own modal state come and
    // go.
    const auto before = modal->getNumModalComponents();

    layout.menuButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return modal->getNumModalComponents() > before; }));

    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (pumpUntil ([&] { return modal->getNumModalComponents() == before; }));
    // Gives the menu's result callback its turn, as the checks below are about what that callback
    // leaves behind.
    ASSERT_TRUE (drainMessageQueue());
    EXPECT_FALSE (shared->debugMode);
    // A freshly made layout serves as the reference: an equal number of children means that no
    // panel was added to the frame.
    EXPECT_EQ (layout.getNumChildComponents(), AP_Layout (EffectEditorRegistry::make (p), p).getNumChildComponents());
}

TEST_F (MainMenuTest, ChangeColorsOpensTheColourPanelInTheFrame)
{
    EditorTestProcessor p ("Editor Test", 400, 300);
    AP_Layout layout (EffectEditorRegistry::make (p), p);

    // Item 3 adds its panel before the call returns, so no messages need pumping here.
    AP_Layout::menuItemChosen (3, &layout);

    ColorShifter* panel = nullptr;
    for (auto* child : layout.getChildren())
        if (auto* shifter = dynamic_cast<ColorShifter*> (child))
            panel = shifter;

    ASSERT_NE (panel, nullptr);
    // The frame is 8 pixels wider than the 400 of the inner component, so the panel is centred at
    // 408 / 2 - 75 = 129.
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (408 / 2 - 75, 0, 150, 150));
    EXPECT_TRUE (panel->isVisible());
    // A component does not delete its children, so the test does. The panel's destructor takes it
    // out of the layout, which is still alive here.
    delete panel;
}

TEST_F (MainMenuTest, ShowDebugSwitchesDebugModeOnAndShowsTheMarker)
{
    EditorTestProcessor p;
    AP_Layout layout (EffectEditorRegistry::make (p), p);
    // The marker has no parent until debug mode adds it.
    EXPECT_EQ (layout.debugButton.getParentComponent(), nullptr);

    AP_Layout::menuItemChosen (6, &layout);
    EXPECT_TRUE (shared->debugMode);
    EXPECT_TRUE (layout.debugButton.isVisible());
    // With 35 as both the distance and the width, the marker's right edge meets the left edge of
    // the CPU meter.
    EXPECT_EQ (layout.debugButton.getBounds(), juce::Rectangle<int> (layout.getCpuMeter().getX() - 35, 4, 35, 18));
}

TEST_F (MainMenuTest, ContentJobsStartOnePerChoiceAndDismissingDoesNothing)
{
    // Static, so that the hook's lambda can reach it without a capture. It outlives the test and
    // is therefore cleared first.
    static juce::Array<int> modes;
    modes.clear();
    FramePanels::contentJob.install ([] (InternalPlugin&, int mode) { modes.add (mode); });

    EditorTestProcessor p;
    AP_Layout layout (EffectEditorRegistry::make (p), p);

    // The mode is the item id minus 7: 8, 8, 7 and 11 give 1, 1, 0 and 4. The id 0 of a dismissed
    // menu adds nothing, and choosing 8 twice starts two jobs.
    for (int id : { 0, 8, 8, 7, 11 })
        AP_Layout::menuItemChosen (id, &layout);

    AP_Layout::menuItemChosen (9, nullptr);   // the frame closed while the menu was open
    // Removed before the checks, so that no later test adds to this list.
    FramePanels::contentJob.install (nullptr);

    EXPECT_EQ (modes, juce::Array<int> ({ 1, 1, 0, 4 }));
    EXPECT_FALSE (shared->debugMode);
}
} // namespace
