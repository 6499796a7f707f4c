#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** An inner editor that puts components of its own into its frame's top bar: the frame hands
    them to AP_Layout::addToTopBar, in order, after it has wrapped the editor. They stay owned by
    the inner editor. */
class TopBarExtras
{
public:
    virtual ~TopBarExtras() = default;
    virtual juce::Array<juce::Component*> getTopBarComponents() = 0;
};
