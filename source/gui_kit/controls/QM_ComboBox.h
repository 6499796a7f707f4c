#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The framework's combo box with a prepared (hidden) caption label holding its name. */
class QM_ComboBox : public juce::ComboBox
{
public:
    explicit QM_ComboBox (const juce::String& name);

    /** Copies every explicitly set colour to the children. */
    void colourChanged() override;

    juce::Label nameLabel;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QM_ComboBox)
};
