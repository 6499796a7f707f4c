/*
 * Turns clicks on the source buttons and the MPE switch into calls on the table and the synth,
 * then sets the buttons from what those two report. The synth is reached only through
 * table.processor, which the owner sets; without it a click on the MPE switch changes just the
 * switch itself. Sources are plain indexes, shared by the button array, the table and the
 * FervorSynthAP constants.
 */
#include "editor/synth/ModSelectUI.h"

#include "gui_kit/controls/IconLookup.h"
#include "synth/FervorSynthAP.h"

namespace
{
struct SourceButton
{
    const char* text;
    const char* tooltip;
};

// A button's position here is its source index: updateButtons compares it with table.getSource(),
// and the FervorSynthAP constants index the same array. Reordering these rows alone would light
// and place the wrong buttons. The text counts too, since buttonClicked picks the source by it.
constexpr SourceButton sourceButtonTexts[] = {
    { "Velocity", "Velocity\nHow hard you strike the key" },
    { "AfterTouch", "Aftertouch\nPressure when the key is down" },
    { "X", "MPE X\nMovement on the keyboard (right/left)" },
    { "Y", "MPE Y\nMovement on the keyboard (up/down)" },
    { "Release", "Release\nHow quickly you release the key" },
};
} // namespace

ModSelectUI::ModSelectUI()
{
    addAndMakeVisible (table);
    table.setSource (0);

    for (const auto& b : sourceButtonTexts)
    {
        auto* button = sourceButtons.add (new juce::TextButton (b.text));
        button->setTooltip (b.tooltip);
        button->setConnectedEdges (juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom);
        addAndMakeVisible (button);
        button->addListener (this);
    }

    auto off = copyStyleSheetIcon (*this, 0);
    auto on = copyStyleSheetIcon (*this, 1);
    // The button keeps its own copies of the images, so the local icons may go when the
    // constructor ends.
    mpeButton.setImages (off.get(), nullptr, nullptr, nullptr, on.get());
    addAndMakeVisible (mpeButton);
    mpeButton.addListener (this);
    mpeButton.setTooltip ("Enable MPE\nUsed only for MPE compatible instruments such as the Seaboard RISE, K-Board Pro, or Linnstrument");
    mpeButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    // The click flips the toggle state before buttonClicked runs, so the handler reads the new
    // state.
    mpeButton.setClickingTogglesState (true);
    mpeButton.setToggleState (false, juce::dontSendNotification);
}

ModSelectUI::~ModSelectUI()
{
    mpeButton.removeListener (this);
    for (auto* b : sourceButtons)
        b->removeListener (this);
}

void ModSelectUI::updateButtons()
{
    table.refresh();

    // The switch follows the synth's mode, not the last click. Without dontSendNotification the
    // change could fire buttonClicked, which calls this method again.
    if (auto* synth = dynamic_cast<FervorSynthAP*> (table.processor))
        mpeButton.setToggleState (synth->isMpeEnabled(), juce::dontSendNotification);

    for (int i = 0; i < sourceButtons.size(); ++i)
        sourceButtons[i]->setToggleState (i == table.getSource(), juce::dontSendNotification);

    const auto mpe = mpeButton.getToggleState();
    sourceButtons[FervorSynthAP::mpeXSource]->setEnabled (mpe);
    sourceButtons[FervorSynthAP::mpeYSource]->setEnabled (mpe);
}

void ModSelectUI::buttonClicked (juce::Button* button)
{
    const auto text = button->getButtonText();

    if (button == &mpeButton)
    {
        if (auto* synth = dynamic_cast<FervorSynthAP*> (table.processor))
        {
            synth->setMpeEnabled (mpeButton.getToggleState());
            updateButtons();
        }
        return;
    }

    // The match is case-sensitive, so the small "y" in "Velocity" is no "Y".
    if (text.contains ("Velocity"))
        table.setSource (FervorSynthAP::velocitySource);
    else if (text.contains ("AfterTouch"))
        table.setSource (FervorSynthAP::afterTouchSource);
    else if (text.contains ("Release"))
        table.setSource (FervorSynthAP::releaseSource);
    else if (text.contains ("X"))
        table.setSource (FervorSynthAP::mpeXSource);
    else if (text.contains ("Y"))
        table.setSource (FervorSynthAP::mpeYSource);
    else
        return;

    updateButtons();
}

void ModSelectUI::paint (juce::Graphics& g)
{
    updateShiftedColours();
    const auto w = getWidth();

    if (drawPanel)
        drawRoundedPanel (g, getLocalBounds().toFloat(), findColour (Palette::panel));

    g.setColour (findColour (Palette::text));
    g.drawText ("MPE", mpeButton.getX(), mpeButton.getY() - 14, (int) (w / 3 - 8), 14, juce::Justification::centred, true);
}

void ModSelectUI::resized()
{
    // At 300 x 212 a row is 40 high: the upper buttons start at 4, 44 and 84, and the MPE row at
    // 124 + 4 + 40 = 168. The gap between them leaves room for the "MPE" label that paint draws.
    const auto w = getWidth(), h = getHeight();

    table.setBounds (w / 3, 4, (int) (2 * w / 3 - 4), (int) (h - 12));

    const auto row = (float) (h - 12) / 5.0f;
    const auto rh = (int) row;
    const auto bw = (int) (w / 3 - 8);

    sourceButtons[FervorSynthAP::velocitySource]->setBounds (4, 4, bw, rh);
    sourceButtons[FervorSynthAP::afterTouchSource]->setBounds (4, (int) (row + 4), bw, rh);
    sourceButtons[FervorSynthAP::releaseSource]->setBounds (4, (int) (2 * row + 4), bw, rh);

    const auto y = (int) ((float) sourceButtons[FervorSynthAP::releaseSource]->getBottom() + 4.0f + row);
    const auto third = (float) (w / 3 - 8) / 3.0f;
    const auto tw = (int) third;
    mpeButton.setBounds (4, y, tw, rh);
    sourceButtons[FervorSynthAP::mpeXSource]->setBounds ((int) (third + 4), y, tw, rh);
    sourceButtons[FervorSynthAP::mpeYSource]->setBounds ((int) (2 * third + 4), y, tw, rh);
}
