/*
 * Translates a parameter's menu description into popup entries in the model's order, and tells
 * whether such a description offers more than headers.
 */
#include "gui_kit/controls/ParameterMenus.h"

void appendParameterMenuItems (juce::PopupMenu& menu, const ParameterMenuModel& items)
{
    for (const auto& item : items)
    {
        if (item.kind == ParameterMenuItem::Kind::sectionHeader)
        {
            menu.addSectionHeader (item.text);
            continue;
        }

        juce::PopupMenu::Item entry (item.text);
        // The popup reports 0 when it is dismissed, so an entry needs a non-zero id to be told
        // apart.
        entry.itemID = item.itemId;
        entry.isTicked = item.ticked;
        entry.isEnabled = item.enabled;
        if (item.colour.has_value())
            entry.colour = juce::Colour (*item.colour);
        menu.addItem (std::move (entry));
    }
}

bool hasSelectableItems (const ParameterMenuModel& items)
{
    // Disabled items count as well.
    for (const auto& item : items)
        if (item.kind != ParameterMenuItem::Kind::sectionHeader)
            return true;
    return false;
}
