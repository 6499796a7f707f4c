/*
 * Shows the name of a slot's effect and turns a press into a menu of effects. A press builds the
 * menu afresh from the shared plug-in list and the current sort method; the result arrives later
 * in handleMenuResult, which either stores a new sort method or passes the id to the slot. The
 * slot's change messages repaint the name.
 */
#include "fxrack/views/EffectSelector.h"

#include "core/MySharedData.h"

// handleMenuResult forwards plug-in ids unchanged to the slot, so both classes must agree on where
// those ids start.
static_assert (EffectSelector::firstPluginMenuId == PluginReferencer::firstEffectMenuId);

namespace
{
const juce::String noEffectName ("Effect");

struct SortChoice
{
    int itemId;
    const char* text;
};

// Each id is firstSortMenuId plus a KnownPluginList::SortMethod value, so 1003 stands for 3,
// sortByManufacturer. New entries must keep to this and stay within lastSortMenuId.
constexpr SortChoice sortChoices[] = {
    { 1001, "ABC" },
    { 1002, "Category" },
    { 1003, "Manufacturer" },
    { 1005, "Folder" },
};
} // namespace

EffectSelector::EffectSelector (PluginReferencer::Ptr s)
    : slot (std::move (s)), shared (getSharedData())
{
    jassert (slot != nullptr);
    setName ("EffectSelector");
    slot->addChangeListener (this);
}

EffectSelector::~EffectSelector()
{
    slot->removeChangeListener (this);
}

void EffectSelector::setSlot (PluginReferencer::Ptr newSlot)
{
    if (newSlot == nullptr || newSlot == slot)
        return;

    slot->removeChangeListener (this);
    slot = std::move (newSlot);
    slot->addChangeListener (this);
    repaint();
}

juce::String EffectSelector::getDisplayedName() const
{
    if (auto* processor = slot->getProcessor())
        return processor->getName();

    return noEffectName;
}

juce::PopupMenu EffectSelector::buildEffectMenu() const
{
    juce::PopupMenu menu;
    const auto effects = shared->getEffectPluginList();
    // An entry's id is the first menu id plus its index in effects, whatever the sort method, so
    // sorting moves entries without changing their ids.
    juce::KnownPluginList::addToMenu (menu, effects, (juce::KnownPluginList::SortMethod) sortMethod, {});

    menu.addSeparator();
    menu.addCommandItem (&shared->getCommandManager(), MySharedData::managePluginsCommand);

    juce::PopupMenu sortMenu;

    for (const auto& choice : sortChoices)
        sortMenu.addItem (choice.itemId, choice.text, true, choice.itemId - firstSortMenuId == sortMethod);

    menu.addSubMenu ("Sort By", sortMenu);
    return menu;
}

// The choice goes to the slot shown when the menu opened, even if the selector is rebound
// meanwhile.
void EffectSelector::showEffectMenu()
{
    // The callback keeps the slot alive until the choice arrives.
    buildEffectMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                                     [target = slot] (int result) { handleMenuResult (*target, result); });
}

void EffectSelector::handleMenuResult (PluginReferencer& target, int result)
{
    if (result == 0 || result == MySharedData::managePluginsCommand)
        return;

    if (result >= firstSortMenuId && result <= lastSortMenuId)
    {
        // Takes effect when a menu is next built; the slot is not touched.
        sortMethod = result - firstSortMenuId;
        return;
    }

    target.chooseFromMenu (result);
}

void EffectSelector::mouseDown (const juce::MouseEvent&)
{
    showEffectMenu();
}

void EffectSelector::paint (juce::Graphics& g)
{
    g.fillAll (findColour (Palette::background));
    g.setColour (findColour (Palette::text));

    const auto area = juce::Rectangle<int> (3, 2, getWidth() - getHeight(), getHeight() - 4);
    const auto name = getDisplayedName();

    g.setFont (juce::Font (juce::Font::getDefaultSansSerifFontName(), 12.0f, juce::Font::italic));

    // The placeholder is cut with an ellipsis if too long, while a real name is first squeezed to
    // as little as half its width.
    if (name == noEffectName)
        g.drawText (name, area, juce::Justification::centredLeft, true);
    else
        g.drawFittedText (name, area, juce::Justification::centredLeft, 1, 0.5f);

    drawComboBoxShape (g, *this);
    drawInsetBox (g, *this);
}
