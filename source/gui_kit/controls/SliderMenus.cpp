// The context menu of QM_Slider: parameter links, MIDI learn, quantisation, base key, invert.

#include "gui_kit/controls/SliderMenus.h"

#include "params/views/ParameterEditor.h"

#include "gui_kit/controls/CustomMenuItem.h"
#include "gui_kit/controls/IconLookup.h"
#include "gui_kit/controls/ParameterMenus.h"
#include "gui_kit/controls/QM_Slider.h"
#include "params/MidiParam.h"
#include "params/ObjectWithParamArray.h"

namespace
{
struct Scale
{
    const char* name;
    // Bit n allows the note n semitones above the base key. Major is 2741 = 1 + 4 + 16 + 32 + 128
    // + 512 + 2048, so semitones 0, 2, 4, 5, 7, 9 and 11. The mask is also the menu id's offset,
    // so it must be unique in the table and below 10000.
    int mask;
};

// Masks over the semitones above the base key; mask 1 means no pitch quantisation.
// "locrian" keeps the mask that stored states already hold.
constexpr Scale scales[] = {
    { "none", 1 },          { "semis", 4095 },       { "major", 2741 },      { "minor", 1453 },
    { "maj pent", 661 },    { "min pent", 1193 },    { "maj blue", 669 },    { "min blue", 1257 },
    { "spanish", 1459 },    { "gypsy", 2483 },       { "mixolydian", 1717 }, { "dorian", 1709 },
    { "phrygian", 1451 },   { "locrian", 2773 },     { "whole tone", 1365 }, { "diminished", 2925 },
    { "half Dim", 1755 },   { "Mel Minor Asc", 2733 }
};

struct Division
{
    const char* name;
    // Passed unchanged to setBeatQuantisation, so it must keep its meaning even if the table is
    // reordered.
    int index;
};

// Index 1 has no entry, so a parameter that holds 1 shows no tick.
constexpr Division divisions[] = {
    { "none", 0 }, { "dotted", 2 }, { "straight", 3 }, { "triplets", 4 }, { "common", 5 }, { "all ints", 6 }
};

// Indexed by semitones above C; the index is also the offset of the item id. Names are padded to
// two characters.
const char* const keyNames[] = { "C ", "C#", "D ", "Eb", "E ", "F ", "F#", "G ", "Ab", "A ", "Bb", "B " };

// PopupMenu::Item owns its sub-menu through a unique_ptr, so sub is moved to the heap. Without an
// icon the entry is added as plain text.
void addSubMenuWithIcon (juce::PopupMenu& menu, const juce::String& name, juce::PopupMenu sub,
                         juce::Component& c, int iconIndex)
{
    juce::PopupMenu::Item item (name);
    item.subMenu = std::make_unique<juce::PopupMenu> (std::move (sub));
    if (auto icon = copyStyleSheetIcon (c, iconIndex))
        item.image = std::move (icon);
    menu.addItem (std::move (item));
}
} // namespace

// Encodes the choice in the item id, which menuItemChosen decodes by subtracting the same base:
// major becomes 40000 + 2741 = 42741.
juce::PopupMenu buildQuantizeMenu (int current, bool pitch)
{
    juce::PopupMenu menu;

    if (pitch)
    {
        for (const auto& s : scales)
            menu.addItem (SliderMenuIds::pitchBase + s.mask, s.name, true, current == s.mask);
    }
    else
    {
        for (const auto& d : divisions)
            menu.addItem (SliderMenuIds::beatBase + d.index, d.name, true,
                          d.index == 0 ? current <= 0 : current == d.index);
    }

    return menu;
}

// Returns an empty menu without a value object. Sections depend on the owner and on the value
// object's blocks, so the set of entries varies between parameters.
juce::PopupMenu QM_Slider::buildContextMenu()
{
    juce::PopupMenu menu;
    auto* vo = param != nullptr ? param->getValueObject() : nullptr;
    if (vo == nullptr)
        return menu;

    // 1. the owner's parameters to link to
    if (owner != nullptr)
    {
        const auto items = buildParameterMenu (owner, param, findColour (10006));
        if (hasSelectableItems (items))
        {
            juce::PopupMenu sub;
            appendParameterMenuItems (sub, items);
            addSubMenuWithIcon (menu, "Parameter", std::move (sub), *this, 72);
        }
    }

    // 2. MIDI learn
    {
        juce::PopupMenu sub;
        appendParameterMenuItems (sub, param->getLearnMenuItems (false));
        addSubMenuWithIcon (menu, "Midi Learn", std::move (sub), *this, 51);
    }

    // 3./4. quantisation
    const bool beatAllowed = vo->getBlock (ParameterValueObject::RangeMode::beat).hasRange;
    const auto& pitchBlock = vo->getBlock (ParameterValueObject::RangeMode::pitch);
    const bool pitchAllowed = pitchBlock.hasRange;

    // The caption names the kind of quantisation when both are on offer; a single one is just
    // called "Quantization".
    if (beatAllowed)
        addSubMenuWithIcon (menu, pitchAllowed ? "Beat Quantization" : "Quantization",
                            buildQuantizeMenu (vo->getBeatQuantisation(), false), *this, 53);

    if (pitchAllowed)
    {
        addSubMenuWithIcon (menu, beatAllowed ? "Pitch Quantization" : "Quantization",
                            buildQuantizeMenu (vo->getPitchScaleMask(), true), *this, 53);

        // Nested in the pitch branch, since the scale masks count from the base key.
        if (pitchBlock.keySelectable)
        {
            juce::PopupMenu keys;
            for (int k = 0; k < 12; ++k)
            {
                juce::PopupMenu::Item item (keyNames[k]);
                // Eb, at index 3, gets id 60003. The hue turns by 0.02 per key, so neighbouring
                // entries differ slightly in colour.
                item.itemID = SliderMenuIds::baseKeyBase + k;
                item.colour = juce::Colour (0xffadd8e6).withRotatedHue (0.02f * (float) k);
                item.isTicked = k == vo->getBaseKey();
                keys.addItem (std::move (item));
            }
            menu.addSubMenu ("Base Key", keys);
        }
    }

    // 5. invert
    const bool inverted = param->isOrientationInverted();
    // Chosen by the component's name, ignoring case. Both variants share one id, so menuItemChosen
    // treats them alike.
    if (getName().equalsIgnoreCase ("Crossfade"))
    {
        menu.addItem (SliderMenuIds::invert, "Hamster Style (inverted)", true, inverted);
    }
    else
    {
        auto icon = copyStyleSheetIcon (*this, 32);
        juce::DrawablePath fallback;
        juce::PopupMenu::Item item ("Invert");
        item.itemID = SliderMenuIds::invert;
        item.isTicked = inverted;
        // The constructor is given an object rather than a pointer, so an empty path stands in for
        // a missing icon. The item holds the new component by reference count and releases it.
        item.customComponent = new CustomMenuItem (icon != nullptr ? *icon : fallback, "Invert", inverted);
        menu.addItem (std::move (item));
    }

    return menu;
}

// Works out the action from the id's block: each base covers 10000 ids and the fixed ids lie below
// them. JUCE reports 0 for a dismissed menu, which ends here together with a null slider.
void QM_Slider::menuItemChosen (int result, QM_Slider* slider)
{
    if (result <= 0 || slider == nullptr || slider->param == nullptr)
        return;

    auto* p = slider->param;

    // Handled before the value object is fetched, because these commands need just the parameter.
    if (result == SliderMenuIds::addMidiTrigger || result == SliderMenuIds::clearShortcuts)
    {
        p->handleLearnMenuResult (result);
        return;
    }

    if (result >= SliderMenuIds::linkBase && result < SliderMenuIds::linkBase + 10000)
    {
        if (slider->owner == nullptr)
            return;
        const auto name = p->getName (10);
        // Id 30012 links to the owner's parameter 12. The flag is false for names starting with
        // "Mod", compared case-sensitively.
        p->linkTo (slider->owner->getOrCreateParam (result - SliderMenuIds::linkBase), ! name.startsWith ("Mod"));
        slider->refresh();
        return;
    }

    // The commands below are skipped when the parameter has no value object, even those that go
    // through p.
    auto* vo = p->getValueObject();
    if (vo == nullptr)
        return;

    if (result >= SliderMenuIds::beatBase && result < SliderMenuIds::beatBase + 10000)
    {
        vo->setBeatQuantisation (result - SliderMenuIds::beatBase);
        slider->refresh();
    }
    else if (result >= SliderMenuIds::pitchBase && result < SliderMenuIds::pitchBase + 10000)
    {
        p->setPitchQuantisation (result - SliderMenuIds::pitchBase);
        slider->refresh();
    }
    else if (result >= SliderMenuIds::baseKeyBase && result < SliderMenuIds::baseKeyBase + 10000)
    {
        // The modulo keeps the key within 0..11 for any id in the block.
        p->setBaseKey ((result - SliderMenuIds::baseKeyBase) % 12);
    }
    else if (result == SliderMenuIds::invert)
    {
        p->setInverted (! p->isOrientationInverted());
        slider->repaint();
    }
    else if (result == SliderMenuIds::editParameter)
    {
        ParameterEditor::show (*p);
    }
}
