#pragma once

#include "editor/synth/ModTable.h"
#include "gui_kit/ColorShiftingComponent.h"

/** The synth's modulation editor: five source buttons ("Velocity", "AfterTouch", "X", "Y",
    "Release") beside the table of the chosen source's targets, and the "enable MPE" switch. "X"
    and "Y" (the MPE axes) are enabled only while MPE is on. Message thread only. */
class ModSelectUI : public ColorShiftingComponent,
                    public juce::Button::Listener
{
public:
    ModSelectUI();
    ~ModSelectUI() override;

    /** Refreshes the table and shows the current source and the MPE switch on the buttons. */
    void updateButtons();

    ModTable& getTable() noexcept                   { return table; }
    juce::TextButton& getSourceButton (int index)   { return *sourceButtons[index]; }
    juce::DrawableButton& getMpeButton() noexcept   { return mpeButton; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;

    bool drawPanel = true;

private:
    juce::OwnedArray<juce::TextButton> sourceButtons;
    ModTable table;
    juce::DrawableButton mpeButton { "enable MPE", juce::DrawableButton::ImageOnButtonBackground };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModSelectUI)
};
