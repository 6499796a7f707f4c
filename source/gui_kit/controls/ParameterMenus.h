#pragma once

#include "params/ParameterMenuItem.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Appends the items a parameter describes (learn items, the parameter list) to a popup menu:
    section headers stay headers, items keep their id, tick, enablement and colour. */
void appendParameterMenuItems (juce::PopupMenu& menu, const ParameterMenuModel& items);

/** True when the model holds at least one item that is not a section header. */
bool hasSelectableItems (const ParameterMenuModel& items);
