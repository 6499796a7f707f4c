/*
 * Keeps one row per name for parameters whose automation runs and publishes one automator for the
 * editor around it. Processor changes lead to refreshRows, which passes the parameters through
 * setAutomationActive and then updates the list box once; the "add" menu uses the same setter.
 * Selecting a row ends in publishRow, which turns the row's name back into a parameter. The list
 * remembers the selected row itself, beside the list box's own selection, because updateRows
 * restores it from there after the content has changed.
 */
#include "editor/AutomationList.h"

#include "core/processor/InternalPlugin.h"
#include "gui_kit/PanelDrawing.h"
#include "gui_kit/StyleSheet.h"
#include "gui_kit/controls/IconLookup.h"
#include "gui_kit/controls/ParameterMenus.h"
#include "params/MidiParam.h"
#include "params/ObjectWithParamArray.h"
#include "params/ParameterAutomator.h"

#include <cmath>

namespace
{
constexpr int addIcon = 54;          // the plus sign of the look and feel
constexpr int addButtonSize = 15;
const juce::Colour addButtonColour (0xffffff00);

bool isLightTheme (const juce::Component& c)
{
    return c.findColour (Palette::tint).getBrightness() >= 0.5f;
}

/** The palette gives the outline (the list's background) and the text the same brightness, so
    text that would vanish into what it is drawn on is darkened or lightened until it reads. */
juce::Colour readableOn (juce::Colour background, juce::Colour text)
{
    // A background of 0.9 with text of 0.8 differs by only 0.1, so the text drops to 0.2. The
    // replacement ends up at least about 0.3 away from the background and keeps its hue.
    if (std::abs (text.getBrightness() - background.getBrightness()) >= 0.35f)
        return text;

    return text.withBrightness (background.getBrightness() >= 0.5f ? 0.2f : 0.8f);
}
} // namespace

AutomationList::AutomationList()
{
    setModel (this);
    setOutlineThickness (1);

    // The plus is a path whose stroke carries the colour (width 0); a button on a background
    // draws its image as it is, so the copy shown here is filled in the stroke's colour.
    if (auto icon = copyStyleSheetIcon (*this, addIcon))
    {
        icon->setFill (icon->getStrokeFill());
        // The button makes its own copy of the image, so the icon may go at the end of this block.
        addButton.setImages (icon.get());
    }
    addButton.setColour (juce::TextButton::buttonColourId, addButtonColour);
    addButton.setColour (Palette::control, addButtonColour);
    addButton.addListener (this);
    addAndMakeVisible (addButton);
}

AutomationList::~AutomationList()
{
    addButton.removeListener (this);

    // The processor may have been deleted before the list. The weak reference then reads null and
    // there is nothing to unregister from.
    if (auto* p = processor.get())
        p->removeChangeListener (this);
}

//==============================================================================
void AutomationList::attachToProcessor (InternalPlugin* newProcessor)
{
    const juce::MessageManagerLock lock;

    // This has to happen before the reference is overwritten, or the old processor would go on
    // triggering refreshes here.
    if (auto* previous = processor.get())
        previous->removeChangeListener (this);

    processor = newProcessor;

    // The rows of another processor never carry over.
    clearRows();
    // Needed although refreshRows follows: with a null processor that method returns early, and
    // the list box would go on showing the old rows.
    updateRows();

    if (newProcessor != nullptr)
        newProcessor->addChangeListener (this);

    // Automations that already run get their rows now, without waiting for the processor's next
    // broadcast.
    refreshRows();
}

void AutomationList::refreshRows()
{
    auto* p = processor.get();

    if (p == nullptr)
        return;

    // A name whose first parameter runs keeps its row even when a later parameter of the same
    // name (an alias) does not run.
    juce::StringArray running;

    for (int i = 0; i < p->getNumParams(); ++i)
        if (auto* param = p->getParam (i); param != nullptr && param->isAutomationRunning())
            running.addIfNotAlreadyThere (param->getName (1024));

    // The list box catches up once, after every row is decided.
    {
        // While the flag is set, setAutomationActive leaves the list box alone. The enclosing
        // braces end the flag's scope before updateRows is called below.
        const juce::ScopedValueSetter<bool> batch (refreshing, true);

        for (int i = 0; i < p->getNumParams(); ++i)
        {
            auto* param = p->getParam (i);

            if (param == nullptr)
                continue;

            const bool on = param->isAutomationRunning();

            // If parameters 3 and 9 share a name and only 3 runs, 3 adds the row and 9 is skipped,
            // since switching it off would remove that row by name. If neither runs, both pass and
            // the row goes.
            if (on || ! running.contains (param->getName (1024)))
                setAutomationActive (i, on);
        }
    }

    updateRows();
}

void AutomationList::setAutomationActive (int parameterIndex, bool on)
{
    auto* p = processor.get();

    if (p == nullptr)
    {
        clearRows();
        updateRows();
        return;
    }

    auto* param = p->getParam (parameterIndex);

    if (param == nullptr)
        return;

    const auto name = param->getName (1024);

    if (on)
    {
        param->getAutomator()->setRunning (true);
        names.addIfNotAlreadyThere (name);

        // Only the first automation is published by itself; starting another one leaves the editor
        // on what it shows. The published reference is also null once its automator has been
        // deleted, so the next start fills the gap.
        if (published == nullptr)
        {
            selected = names.indexOf (name);

            // The automator comes from the first parameter with this name, as in publishRow, which
            // need not be the parameter just started.
            if (auto* first = findFirstParameterNamed (name))
                published = first->getAutomator();
        }

        // Delivery is asynchronous and merged, so a refresh that starts several automations makes
        // listeners rebind once.
        sendChangeMessage();
    }
    else
    {
        // Stopping leaves the published automator alone, so the editor can go on showing it.
        names.removeString (name);
        param->getAutomator()->setRunning (false);
    }

    if (! refreshing)
        updateRows();
}

void AutomationList::clearRows()
{
    // Noted before the reference is cleared, so that a list with nothing published sends no
    // message.
    const bool wasPublished = published != nullptr;
    published = nullptr;
    names.clear();
    selected = -1;

    if (wasPublished)
        sendChangeMessage();
}

void AutomationList::updateRows()
{
    // The list box must learn the new row count before a row can be selected. A selection of -1
    // deselects everything, and the layout then moves the "add" button below the last row.
    updateContent();
    selectRow (selected, true, true);
    resized();
    repaint();
}

MidiParam* AutomationList::findFirstParameterNamed (const juce::String& name) const
{
    if (auto* p = processor.get())
        for (int i = 0; i < p->getNumParams(); ++i)
            if (auto* param = p->getParam (i); param != nullptr && param->getName (1024) == name)
                return param;

    return nullptr;
}

void AutomationList::publishRow (int row)
{
    // Stored before the range test on purpose: -1 is remembered as "no row" while the published
    // automator stays as it was.
    selected = row;

    if (! juce::isPositiveAndBelow (row, names.size()))
        return;

    auto* param = findFirstParameterNamed (names[row]);

    if (param == nullptr)
        return;

    published = param->getAutomator();
    sendChangeMessage();
}

//==============================================================================
juce::PopupMenu AutomationList::createParameterMenu()
{
    juce::PopupMenu menu;
    auto* p = processor.get();

    if (p == nullptr)
        return menu;

    // The shared parameter list (a header and a colour per group), numbered from 1 by index.
    auto items = buildParameterMenu (p, nullptr, findColour (Palette::text));

    // The shared builder numbers its items from its own base. They are shifted so that index 0
    // gives 1, because a menu reports 0 when it is dismissed; index 4 becomes result 5.
    for (auto& item : items)
        if (item.kind == ParameterMenuItem::Kind::item)
            item.itemId = item.itemId - parameterMenuItemIdBase + 1;

    appendParameterMenuItems (menu, items);
    return menu;
}

void AutomationList::showParameterMenu()
{
    if (processor == nullptr)
        return;

    // The menu returns at once and calls back later, when the list may be gone, so the callback
    // holds a weak reference instead of a plain pointer.
    juce::WeakReference<AutomationList> self (this);
    createParameterMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&addButton),
                                         [self] (int result) { parameterMenuItemChosen (result, self); });
}

void AutomationList::parameterMenuItemChosen (int result, juce::WeakReference<AutomationList> list)
{
    auto* l = list.get();

    if (l == nullptr || result <= 0)
        return;

    auto* p = l->processor.get();
    // The processor is looked up anew because it may have gone while the menu was open. Result 5
    // is parameter 4.
    auto* param = p != nullptr ? p->getParam (result - 1) : nullptr;

    if (param == nullptr)
        return;

    l->setAutomationActive (result - 1, true);

    // A new row is the last one; a parameter that already ran keeps its row.
    const auto row = l->names.indexOf (param->getName (1024));

    // setAutomationActive publishes only when nothing was published before. Selecting the row is
    // what switches the editor to a later addition, through selectedRowsChanged and publishRow.
    if (row >= 0)
        l->selectRow (row);
}

//==============================================================================
int AutomationList::getNumRows()
{
    return names.size();
}

void AutomationList::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool isSelected)
{
    const auto text = findColour (Palette::text);
    const auto mixed = text.interpolatedWith (findColour (Palette::accent), 0.5f);

    // An unselected row is not filled; its band is the background that paint sets, used here only
    // to judge the text's contrast.
    const auto band = isSelected ? mixed.withBrightness (0.2f) : findColour (Palette::outline);

    if (isSelected)
        g.fillAll (band);

    auto colour = isSelected ? mixed.withBrightness (0.8f) : text;

    // On a light background of 0.9 the brightness 0.66 is too close, and readableOn lowers it to
    // 0.2. On the selected band of 0.2 it differs by 0.46 and stays.
    if (isLightTheme (*this))
        colour = colour.withBrightness (0.66f);

    g.setColour (readableOn (band, colour));
    g.drawText (names[row], 10, 0, width - 20, height, juce::Justification::centredLeft, false);
}

void AutomationList::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    // Publishes directly because the list box reports no selection change for a click on the row
    // already selected. Taking the focus lets the delete key reach the list.
    publishRow (row);
    grabKeyboardFocus();
}

void AutomationList::selectedRowsChanged (int lastRowSelected)
{
    publishRow (getSelectedRows().isEmpty() ? lastRowSelected : getSelectedRows()[0]);
}

void AutomationList::deleteKeyPressed (int row)
{
    if (! juce::isPositiveAndBelow (row, names.size()))
        return;

    selected = -1;

    // The parameter must be looked up before the row is removed, since names[row] would afterwards
    // be the next row's name.
    if (auto* param = findFirstParameterNamed (names[row]))
    {
        param->getAutomator()->setRunning (false);
        param->sendChangeMessage();
    }

    names.remove (row);
    updateContent();
    deselectAllRows();   // the published automator stays until another row is chosen
    resized();
    repaint();
}

//==============================================================================
void AutomationList::paint (juce::Graphics& g)
{
    setColour (juce::ListBox::backgroundColourId, findColour (Palette::outline));

    // At a width of 49 pixels or less the background is left out.
    if (getWidth() > 49)
        juce::ListBox::paint (g);
}

void AutomationList::paintOverChildren (juce::Graphics& g)
{
    drawGlassOverlay (g, *this);
    drawGraphBackground (g, *this);

    if (getNumRows() > 0)
        return;

    g.setFont (juce::Font (juce::Font::getDefaultSansSerifFontName(), 14.0f, juce::Font::italic));
    g.setColour (readableOn (findColour (Palette::outline),
                             isLightTheme (*this) ? findColour (Palette::control)
                                                  : findColour (Palette::text).withAlpha ((juce::uint8) 178)));
    g.drawText (emptyHint, juce::Rectangle<int> (5, 4, getWidth() - 10, getHeight() - 4),
                juce::Justification::centred, true);
}

void AutomationList::resized()
{
    juce::ListBox::resized();

    const auto rows = getNumRows();

    // The button follows the last row, 4 pixels from the right edge: 3 rows of 22 pixels put it at
    // y = 70.
    if (rows > 0)
        addButton.setBounds (getWidth() - 19, rows * getRowHeight() + 4, addButtonSize, addButtonSize);
    else
        addButton.setBounds (getWidth() / 2 - 7, getHeight() / 2 - 23, addButtonSize, addButtonSize);
}
