/*
 * Connects a parameter's current range and MIDI map to a small panel of controls. Slider drags are
 * turned into legal range ends and written to the parameter, while the learn button takes the
 * message last picked in the monitor and saves it as a map entry. The map list holds no entries of
 * its own: it asks the parameter each time it paints or is clicked, so whoever changes the map
 * must repaint it.
 */
#include "params/views/ParameterEditor.h"

#include "gui_kit/Screen.h"
#include "gui_kit/SettingsWindow.h"
#include "params/MidiMapEntry.h"
#include "params/MidiParam.h"

ParameterEditor::ParameterEditor (MidiParam* parameter)
    : param (parameter), mapList (parameter)
{
    const auto& full = param->getNormalisableRange();
    // The track spans the full range and the two thumbs mark the current range; interval 0 leaves
    // the thumbs continuous, as snapping happens in rangeChanged.
    rangeSlider.setRange (full.start, full.end, 0.0);
    rangeSlider.setMinValue (param->getCurrentRangeStart(), juce::dontSendNotification);
    rangeSlider.setMaxValue (param->getCurrentRangeEnd(), juce::dontSendNotification);
    // Attached after the thumbs are placed, which is itself done without notification, so opening
    // the editor does not write a range back.
    rangeSlider.onValueChange = [this] { rangeChanged(); };
    addAndMakeVisible (rangeSlider);

    learnButton.onClick = [this] { learnSelectedMessage(); };
    addAndMakeVisible (learnButton);
    addAndMakeVisible (monitor);
    addAndMakeVisible (mapList);

    setSize (420, 400);
}

ParameterEditor::~ParameterEditor() = default;

void ParameterEditor::resized()
{
    const auto w = getWidth();
    rangeSlider.setBounds (10, 10, 100, 20);
    learnButton.setBounds (10, 100, 60, 20);
    // At the initial width of 420, monitor and list are each 202 px wide; the height of 200 fits
    // the monitor's ten 20 px rows.
    monitor.setBounds (4, 120, w / 2 - 8, 200);
    mapList.setBounds (w / 2, 120, w / 2 - 8, 200);
}

void ParameterEditor::rangeChanged()
{
    // Only the user's drag counts: changes from elsewhere (a host, a state) are not echoed.
    if (! isMouseButtonDown (true))
        return;

    const auto lo = juce::jlimit (0.0, 0.99, rangeSlider.valueToProportionOfLength (rangeSlider.getMinValue()));
    auto hi = juce::jlimit (0.1, 1.0, rangeSlider.valueToProportionOfLength (rangeSlider.getMaxValue()));

    // Keeps the range from being empty: thumbs meeting at 0.5 give 0.5 and 0.51. As lo stops at
    // 0.99, hi cannot pass 1.
    if (lo >= hi)
        hi = lo + 0.01;

    const auto& range = param->getNormalisableRange();
    const auto start = range.snapToLegalValue (range.convertFrom0to1 ((float) lo));
    const auto end = range.snapToLegalValue (range.convertFrom0to1 ((float) hi));

    // Snapping can merge the ends again: on a linear range of 0 to 10 with interval 1, 5.0 and 5.1
    // both become 5, and the parameter keeps its old range.
    if (start < end)
        param->setRange (start, end);

    repaint();
}

void ParameterEditor::learnSelectedMessage()
{
    const auto& selected = monitor.selectedMessage;

    if (selected.getRawDataSize() < 1)
        return;

    const auto status = selected.getRawData()[0];

    // Other kinds of message are ignored, leaving the map as it was.
    if (! MidiMapEntry::isControllerStatus (status) && ! MidiMapEntry::isNoteStatus (status))
        return;

    param->saveMap (MidiMapEntry (selected));
    mapList.repaint();
}

void ParameterEditor::show (MidiParam& parameter)
{
    // The screen owns the panel, the panel the editor; both delete themselves when closed.
    new Screen (new SettingsWindow ("Parameter", new ParameterEditor (&parameter)));
}

//==============================================================================
void ParameterEditor::MidiMapUI::paint (juce::Graphics& g)
{
    g.fillAll (findColour (10034));
    g.setFont (juce::Font (13.0f));

    const auto entries = param->getEntries();

    for (int i = 0; i < entries.size(); ++i)
    {
        g.setColour (juce::Colour (entries[i].fine ? 0xff008000 : 0xffffffff));
        // The 22 px spacing must match the division in mouseDown, or clicks would toggle the wrong
        // entry.
        g.drawText (entries[i].message.getDescription(), 4, 2 + rowHeight * i, getWidth() - 8, 20,
                    juce::Justification::centredLeft, true);
    }
}

void ParameterEditor::MidiMapUI::mouseDown (const juce::MouseEvent& event)
{
    const auto row = juce::roundToInt (event.position.y) / rowHeight;
    const auto entries = param->getEntries();

    if (row >= 0 && row < entries.size())
    {
        // The entry is identified by its message, not its row number, and gets the opposite of the
        // fine flag just read.
        param->setFine (entries[row].message, ! entries[row].fine);
        repaint();
    }
}
