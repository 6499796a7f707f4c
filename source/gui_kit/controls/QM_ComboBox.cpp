/*
 * A combo box that passes its explicit colours on to its children and prepares a caption label.
 * The label is not added as a child here, so colour changes reach it only once it has been added.
 */
#include "gui_kit/controls/QM_ComboBox.h"

QM_ComboBox::QM_ComboBox (const juce::String& name) : juce::ComboBox (name)
{
    nameLabel.setText (name, juce::dontSendNotification);
    nameLabel.setJustificationType (juce::Justification::centred);
    nameLabel.setFont (juce::Font (juce::Font::getDefaultSansSerifFontName(), "Italic", 11.0f));
    nameLabel.setColour (juce::Label::textColourId, findColour (10006));
    nameLabel.setSize (getWidth(), 10);
    nameLabel.setVisible (false);
    nameLabel.setName ("namelabel");

    // Replaces the component name given to the base class; the caller's name lives on as the
    // label's text.
    setName ("LT combobox");
}

void QM_ComboBox::colourChanged()
{
    juce::ComboBox::colourChanged();
    for (auto* child : getChildren())
        copyAllExplicitColoursTo (*child);
}
