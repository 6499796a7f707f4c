#pragma once

#include "gui_kit/ColorShiftingComponent.h"

/** A vertical strip of text tabs, 17 pixels each; a click selects the tab under the mouse and
    sends a change message (the owner reacts and repaints). */
class BasicSelector : public ColorShiftingComponent,
                      public juce::ChangeBroadcaster
{
public:
    BasicSelector() = default;

    void addItem (const juce::String& text) { items.add (text); }
    int getSelectedIndex() const noexcept { return selectedIndex; }
    const juce::StringArray& getItems() const noexcept { return items; }

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override {}

    int selectedIndex = -1;

private:
    juce::StringArray items;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BasicSelector)
};
