#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A popup-menu item showing an icon, an optional text and a tick. A click selects it. */
class CustomMenuItem : public juce::PopupMenu::CustomComponent
{
public:
    CustomMenuItem (const juce::DrawablePath& icon, const juce::String& text, bool ticked);

    void paint (juce::Graphics& g) override;
    void getIdealSize (int& idealWidth, int& idealHeight) override;

    const juce::DrawablePath& getIcon() const noexcept { return icon; }
    const juce::String& getText() const noexcept { return text; }
    bool isTicked() const noexcept { return ticked; }

private:
    juce::DrawablePath icon;
    juce::String text;
    bool ticked = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomMenuItem)
};
