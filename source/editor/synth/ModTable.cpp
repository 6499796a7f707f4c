/*
 * Shows one source's modulation list as rows and passes edits on to the synth. Most paths end in
 * refresh, which rebuilds the names from modList, makes sure a row is selected and binds both
 * sliders to its entry. In the other direction, a change of modAmountParam arrives in
 * changeListenerCallback, which sends the selected row's depth to the synth. modList and
 * currentEntry are plain pointers into the synth, so the synth must outlive their use.
 */
#include "editor/synth/ModTable.h"

#include "gui_kit/controls/IconLookup.h"
#include "synth/FervorSynthAP.h"

#include <cmath>

namespace
{
constexpr int addIcon = 54;
// JUCE reports a dismissed menu as 0, so parameter index 0 needs an id above that.
constexpr int menuIdOffset = 10001;
}

ModTable::ModTable()
{
    saturationScale = 0.2f;
    baseHueShift = -0.3f;

    modAmountParam.setUnits ("%");
    modAmountParam.setPlainValue (0.0f);
    // valueParam gives valueSlider something to show until refresh binds it to a real entry.
    valueParam.setUnits ({});
    amountSlider.setName ("%");

    if (auto icon = copyStyleSheetIcon (*this, addIcon))
        addButton.setImages (icon.get());
    for (auto id : { (int) juce::TextButton::buttonColourId, (int) juce::TextButton::buttonOnColourId, (int) Palette::control })
        addButton.setColour (id, juce::Colour (0xffffff00));
    addButton.setWantsKeyboardFocus (false);
    addButton.setToggleState (true, juce::dontSendNotification);
    addButton.addListener (this);
    addAndMakeVisible (addButton);

    modAmountParam.addChangeListener (this);

    listBox.setModel (this);
    listBox.setOutlineThickness (0);
    listBox.setColour (juce::ListBox::outlineColourId, findColour (Palette::outline));
    addAndMakeVisible (listBox);
    addAndMakeVisible (amountSlider);
    addAndMakeVisible (valueSlider);

    startTimer (timerMs);
}

ModTable::~ModTable()
{
    stopTimer();
    modAmountParam.removeChangeListener (this);
    addButton.removeListener (this);
    // The list box calls its model, so it is detached while this object's overrides and names
    // still exist.
    listBox.setModel (nullptr);
}

//==============================================================================
void ModTable::selectList()
{
    // Without a synth, or with one that has no voices, modList stays as it was: null at first,
    // which refresh treats as an empty list.
    if (auto* synth = dynamic_cast<FervorSynthAP*> (processor))
        if (synth->getNumVoices() > 0)
            modList = &synth->getModulationList (source);
}

void ModTable::setSource (int newSource)
{
    source = newSource;
    selectList();
    // Clearing the old selection makes refresh start at row 0 of the new list instead of keeping
    // the previous source's row.
    listBox.deselectAllRows();
    refresh();
}

// Compares addresses only and never dereferences p, so it can also be asked about a pointer whose
// parameter may be gone.
bool ModTable::isProcessorParameter (MidiParam* p) const
{
    if (p == nullptr || processor == nullptr)
        return false;

    for (int i = 0, n = processor->getNumParams(); i < n; ++i)
        if (processor->getParam (i) == p)
            return true;

    return false;
}

void ModTable::refresh()
{
    names.clear();
    if (modList == nullptr || modList->size() == 0)
    {
        listBox.updateContent();
        repaint();
        return;
    }

    for (int i = 0, n = modList->size(); i < n; ++i)
        if (auto* entry = modList->get (i))
            names.addIfNotAlreadyThere (entry->getName (100).isNotEmpty() ? entry->getName (100) : juce::String ("none"));

    // The list box drops a selection beyond the new row count here, so this must come before
    // getSelectedRow.
    listBox.updateContent();
    listBox.repaint();

    selectedRow = listBox.getSelectedRow();
    // With rows but no selection, row 0 is chosen. The nested refresh this causes finds a selected
    // row and so does not recurse further.
    if (selectedRow < 0)
    {
        if (getNumRows() < 1)
            return;

        selectedRow = 0;
        listBox.selectRow (0);   // calls selectedRowsChanged, which refreshes once more
    }

    // The row number serves directly as the index into modList, as it does in the calls to the
    // synth.
    auto* entry = modList->get (selectedRow);
    if (entry == nullptr)
        return;

    // Depth is a fraction while the parameter runs from -100 to 100: a depth of 0.25 becomes 25 %,
    // which is (25 + 100) / 200 = 0.625 normalised.
    const auto& range = modAmountParam.getNormalisableRange();
    modAmountParam.setNormalisedValue (range.convertTo0to1 (range.snapToLegalValue (entry->getModulationDepth() * 100.0f)), false, 0.0);

    boundParam = entry;
    valueSlider.setParam (entry);
    valueSlider.setDisplayName (entry->getName (100));

    currentEntry = entry;
    listBox.updateContent();
    listBox.repaint();
    // The add button's place depends on the row count, so the layout is redone.
    resized();
}

//==============================================================================
juce::PopupMenu ModTable::buildAddMenu()
{
    if (processor == nullptr || processor->getNumParams() == 0)
        selectList();

    juce::PopupMenu menu;
    if (processor == nullptr)
        return menu;

    juce::String previousGroup;
    int headers = 0;

    for (int i = 0, n = processor->getNumParams(); i < n; ++i)
    {
        const auto group = processor->getGroupName (i);
        const auto text = processor->getParameterName (i);

        // A header is added whenever the group differs from the previous parameter's, so the
        // parameters of a group must be adjacent to share one.
        if (group.isNotEmpty())
        {
            if (group != previousGroup)
            {
                menu.addSectionHeader (group);
                ++headers;
            }

            // The fixed saturation lets the hue show even if the text colour is grey. Each header
            // moves the hue on by 0.1, and floor wraps it: 0.75 after three headers gives 1.05,
            // hence 0.05.
            auto colour = findColour (Palette::text).withSaturation (0.5f);
            auto hue = colour.getHue() + (float) headers / 10.0f;
            colour = colour.withHue (hue - std::floor (hue));
            menu.addColouredItem (i + menuIdOffset, text, colour);
        }
        else
        {
            menu.addItem (i + menuIdOffset, text);
        }

        previousGroup = group;
    }

    return menu;
}

void ModTable::buttonClicked (juce::Button* button)
{
    if (button != &addButton)
        return;

    // The menu returns at once and answers later. forComponent passes menuFinished a null table if
    // this one has been deleted meanwhile.
    buildAddMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&addButton),
                                  juce::ModalCallbackFunction::forComponent (menuFinished, this));
}

void ModTable::menuFinished (int result, ModTable* table)
{
    if (table != nullptr)
        table->menuItemChosen (result);
}

void ModTable::menuItemChosen (int result)
{
    if (result < 1)
        return;

    if (result >= menuIdOffset)
    {
        const auto index = result - menuIdOffset;
        if (auto* synth = dynamic_cast<FervorSynthAP*> (processor))
        {
            synth->addModulation (source, index);
            currentEntry = synth->getParam (index);
        }
    }

    refresh();
    refresh();
    // The row count is only current after refresh. If the last row was not yet selected, this
    // triggers another refresh that binds the sliders to it.
    listBox.selectRow (getNumRows() - 1, true, true);
}

void ModTable::deleteKeyPressed (int)
{
    const auto row = listBox.getSelectedRow();
    if (row < 0 || currentEntry == nullptr)
        return;

    if (auto* synth = dynamic_cast<FervorSynthAP*> (processor))
        synth->removeModulation (source, row);

    // Cleared first, so that the meter has no entry to read if the list is now empty. Deleting row
    // 0 of three leaves row 0 selected, now the next entry; deleting row 2 loses the selection in
    // updateContent, and refresh picks row 0.
    currentEntry = nullptr;
    names.remove (row);
    listBox.updateContent();
    selectedRow = -1;
    refresh();
    repaint();
}

void ModTable::changeListenerCallback (juce::ChangeBroadcaster* sender)
{
    if (sender != &modAmountParam)
    {
        refresh();
        return;
    }

    const auto row = listBox.getSelectedRow();
    if (row < 0)
        return;

    const auto amount = modAmountParam.getValueObject() != nullptr ? modAmountParam.getPlainValue() : 0.0f;
    // The entry must still be one of the processor's parameters before its row is written.
    if (! isProcessorParameter (currentEntry))
        return;

    if (auto* synth = dynamic_cast<FervorSynthAP*> (processor))
        synth->setModulationAmount (source, row, amount / 100.0f);
}

//==============================================================================
void ModTable::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    selectedRow = row;
    grabKeyboardFocus();
}

void ModTable::selectedRowsChanged (int lastRowSelected)
{
    // A cleared selection arrives as -1. Ignoring it keeps deselectAllRows in setSource from
    // triggering a refresh of its own.
    if (lastRowSelected != -1)
        refresh();
}

void ModTable::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    // The list box may ask for rows past the end of the names, and a width under 20 leaves no room
    // between the text margins.
    if (width < 20 || height < 5 || ! juce::isPositiveAndBelow (row, names.size()))
        return;

    auto text = findColour (Palette::text);
    if (selected)
    {
        g.fillAll (findColour (Palette::accent).withBrightness (0.2f));
        text = findColour (Palette::accent);
    }

    if (isLightScheme())
        text = text.withBrightness (0.66f);

    g.setColour (text);
    g.drawText (names[row], 10, 0, width - 20, height, juce::Justification::centredLeft, false);
}

//==============================================================================
void ModTable::timerCallback()
{
    // The meter follows the entry's live modulation; nothing moves without an entry.
    if (currentEntry == nullptr || ! isShowing())
        return;

    const auto offset = currentEntry->getModulationOffset();
    if (offset != lastShownOffset)
    {
        lastShownOffset = offset;
        repaint();
    }
}

void ModTable::paint (juce::Graphics& g)
{
    updateShiftedColours();
    listBox.setColour (juce::ListBox::outlineColourId, findColour (Palette::outline));

    if (currentEntry == nullptr)
        return;

    const auto h = getHeight();
    const auto x = amountSlider.getRight();
    g.setColour (findColour (Palette::well));
    g.fillRect (x + 4, 0, 8, h);

    // The bar grows up from the bottom by the offset's size, while its sign turns the hue one way
    // or the other. At h = 102 and o = -0.25, e is 100 and the bar runs from 76 to 101. It fits
    // the well for offsets from -1 to 1.
    const auto o = currentEntry->getModulationOffset();
    const auto e = (float) juce::jmax (h - 2, 0);
    auto colour = juce::Colour (0xff006400);
    auto hue = colour.getHue() + o * 0.2f;
    colour = colour.withHue (hue - std::floor (hue));
    g.setColour (colour);
    g.fillRect ((float) x + 5.0f, 1.0f + (1.0f - std::abs (o)) * e, 6.0f, std::abs (o) * e);
}

void ModTable::paintOverChildren (juce::Graphics& g)
{
    // The hint is drawn here because the list box would cover it in paint. refresh returns early
    // for an empty list without calling resized, so the button is moved to the middle here.
    if (getNumRows() == 0)
    {
        g.setFont (juce::Font (12.0f, juce::Font::italic));
        g.setColour (isLightScheme() ? findColour (Palette::control) : findColour (Palette::text).withAlpha ((juce::uint8) 0xb2));
        g.drawFittedText ("Add Mods", listBox.getBounds(), juce::Justification::centred, 2);
        placeAddButton();
    }

    drawGlassOverlay (g, listBox);
    drawGraphBackground (g, listBox);
}

// With rows the button sits in the list's top right corner; without, it is centred above the "Add
// Mods" text. The halved sizes work as positions because the list starts at 0, 0: a 200 x 200 list
// puts it at 92, 77.
void ModTable::placeAddButton()
{
    const auto list = listBox.getBounds();
    if (getNumRows() > 0)
        addButton.setBounds (list.getRight() - 19, list.getY() + 4, 15, 15);
    else
        addButton.setBounds ((int) ((float) list.getWidth() / 2.0f - 7.5f), (int) ((float) list.getHeight() / 2.0f - 22.5f), 15, 15);
    // The list box was added after the button and would otherwise lie over it.
    addButton.toFront (false);
}

void ModTable::resized()
{
    // The 58 pixels hold both sliders and the meter. At w = 258 the list ends at 200, the sliders
    // span 208 to 223 and 239 to 254, and paint puts the 8 pixel meter at 227 in the gap.
    const auto w = getWidth(), h = getHeight();
    listBox.setBounds (0, 0, w - 58, h);
    placeAddButton();
    amountSlider.setBounds (listBox.getRight() + 8, 0, 15, h);
    valueSlider.setBounds (amountSlider.getRight() + 16, 0, 15, h);
}
