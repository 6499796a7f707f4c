#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/**
    One entry of a menu that a parameter offers to the control bound to it (the MIDI-learn items,
    the list of parameters to link to). The parameter side only describes the items; the GUI kit
    turns them into a popup menu and hands the chosen item id back.
*/
struct ParameterMenuItem
{
    enum class Kind
    {
        item,
        sectionHeader
    };

    Kind kind = Kind::item;
    int itemId = 0;                        // 0 for section headers
    juce::String text;
    bool ticked = false;
    bool enabled = true;
    std::optional<juce::uint32> colour;    // ARGB text colour; none: the menu's own colour

    static ParameterMenuItem header (const juce::String& text)
    {
        ParameterMenuItem h;
        h.kind = Kind::sectionHeader;
        h.text = text;
        return h;
    }

    static ParameterMenuItem plain (int id, const juce::String& text, bool isTicked = false)
    {
        ParameterMenuItem i;
        i.itemId = id;
        i.text = text;
        i.ticked = isTicked;
        return i;
    }
};

using ParameterMenuModel = juce::Array<ParameterMenuItem>;
