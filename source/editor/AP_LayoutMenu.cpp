// The main menu behind the top bar's menu button, and the windows it opens.

#include "editor/AP_Layout.h"

#include "core/MySharedData.h"
#include "core/processor/InternalPlugin.h"
#include "editor/FramePanels.h"
#include "gui_kit/ColorShifter.h"
#include "gui_kit/controls/CustomMenuItem.h"

namespace
{
// The ids are the menu's results, so they start at 1 because 0 means dismissed. The order from
// showDebugItem on must match the order of the texts in the "Admin" submenu, which is numbered by
// counting up.
enum MenuItem
{
    accountItem = 1,
    audioMidiItem,
    coloursItem,
    automationItem,
    updatesItem,
    showDebugItem,
    firstContentJobItem,   // 7..11: content jobs of modes 0..4
    lastContentJobItem = firstContentJobItem + 4
};

// The undefined wrapper type counts as standalone too, so a processor created without a plug-in
// wrapper also offers the device panel.
bool offersAudioSettings (const InternalPlugin& processor)
{
    return processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone
        || processor.wrapperType == juce::AudioProcessor::wrapperType_Undefined;
}

void addIconItem (juce::PopupMenu& menu, int id, const juce::DrawablePath& icon, const juce::String& text, const juce::String& title)
{
    menu.addCustomItem (id, std::make_unique<CustomMenuItem> (icon, text, false), nullptr, title);
}
} // namespace

juce::PopupMenu AP_Layout::createMainMenu()
{
    juce::PopupMenu menu;
    addIconItem (menu, accountItem, iconOf (48), "My Account", "Account");

    if (offersAudioSettings (processor))
        addIconItem (menu, audioMidiItem, iconOf (72), "Audio & Midi", "Audio & Midi");

    addIconItem (menu, coloursItem, iconOf (71), "Change Colors", "Change Colors");
    addIconItem (menu, automationItem, iconOf (70), "Automation", "Automation");
    addIconItem (menu, updatesItem, iconOf (18), "Get Updates", "Get Updates");

    if (shared->isPrivilegedUser())
    {
        juce::PopupMenu admin;
        auto colour = findColour (Palette::text);
        // The six texts take the ids 6 to 11 in turn, so inserting or moving one shifts the job it
        // starts. "Export Current", the fifth, gets 10, which menuItemChosen turns into mode 10 -
        // 7 = 3.
        int id = showDebugItem;

        for (auto* text : { "Show Debug", "Refresh Current Preset", "Refresh All Presets",
                            "Download All Pack Presets", "Export Current", "Export All Packs" })
        {
            admin.addColouredItem (id++, text, colour);
            colour = colour.withRotatedHue (0.02f);
        }

        // The submenu takes ownership of its icon, hence a copy of the shared one that iconOf
        // returns by reference.
        menu.addSubMenu ("Admin", admin, true, std::make_unique<juce::DrawablePath> (iconOf (68)));
    }

    return menu;
}

void AP_Layout::menuItemChosen (int result, AP_Layout* layout)
{
    if (layout == nullptr)
        return;

    switch (result)
    {
        case accountItem:     layout->showAccountWindow(); break;
        case audioMidiItem:   layout->showAudioMidiWindow(); break;
        case coloursItem:     layout->showColourPanel(); break;
        case automationItem:  layout->showAutomationWindow(); break;
        case updatesItem:     layout->showUpdater(); break;
        case showDebugItem:   layout->showDebug(); break;
        default:
            // A dismissed menu (0) also lands here and fails the range test. Without a registered
            // content job the ids 7 to 11 do nothing.
            if (result >= firstContentJobItem && result <= lastContentJobItem && FramePanels::contentJob)
                FramePanels::contentJob (layout->processor, result - firstContentJobItem);
            break;
    }
}

void AP_Layout::showAccountWindow()
{
    // Without a registered panel factory the menu item has no effect. The other windows follow the
    // same pattern.
    if (FramePanels::accountWindow)
        openWindow ("My Account", FramePanels::accountWindow (processor));
}

void AP_Layout::showAudioMidiWindow()
{
    // The wrapper type is tested again because this method is public and can be called without
    // going through the menu.
    if (offersAudioSettings (processor) && FramePanels::audioSettings)
        openWindow ("Audio & Midi", FramePanels::audioSettings (shared->getDeviceManager()));
}

void AP_Layout::showColourPanel()
{
    // The panel deletes itself once the keyboard focus leaves it.
    auto* panel = new ColorShifter (juce::LookAndFeel::getDefaultLookAndFeel().findColour (Palette::tint));
    addAndMakeVisible (panel);
    panel->setBounds (getWidth() / 2 - 75, 0, 150, 150);
    // This comes last because a component can take the keyboard focus only while it is showing.
    // The panel's lifetime hangs on that focus: it has to gain it before it can lose it.
    panel->grabKeyboardFocus();
}

void AP_Layout::showAutomationWindow()
{
    if (FramePanels::automationWindow)
        openWindow ("Automation", FramePanels::automationWindow (processor));
}

void AP_Layout::showUpdater()
{
    if (FramePanels::updaterWindow)
        openWindow ("Quillmoor Software Plugins", FramePanels::updaterWindow());
}

void AP_Layout::showDebug()
{
    shared->debugMode = true;   // the frame shows its debug controls; there is no debug component
    openWindow ("DEBUG", nullptr);
    // The layout runs again after the flag is set, since the null content opens no window that
    // would show the change.
    resized();
}
