#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** Turns the JSON text of a web reply into a value tree by one fixed rule, which every reader of
    the web service relies on.

    - An object's members are walked last to first: an array or object member becomes a child
      tree named by its key (filled by the array or object rule), any other member becomes a
      property of that name keeping its type (null gives an empty value). So children and
      properties made from members appear in reverse order of the text.
    - An array's elements are walked first to last: an object or array element becomes a child
      "object" (filled by the object rule), any other element becomes the property "0", "1", ...
      (its index) holding the element as text.

    Replies nested deeper than maxDepth are refused before they are parsed, so no reply can
    exhaust the stack. Any thread; nothing is shared.
*/
struct JsonToJuceReader
{
    /** Levels of nested objects and arrays a reply may have. */
    static constexpr int maxDepth = 64;

    /** Converts the text into the target tree (the caller's tree itself, not a copy). Returns
        false, leaving the target untouched, when the text is not JSON, is a scalar, or is
        nested too deeply; empty or blank text is valid and adds nothing. */
    static bool parse (const juce::String& json, juce::ValueTree target);

    /** The object rule. Returns false (tree unchanged) for anything but an object or array. */
    static bool varToTree (const juce::var& value, juce::ValueTree tree, juce::int16 depth);

    /** The array rule. */
    static bool arrayToTree (const juce::var& value, juce::ValueTree tree, juce::int16 depth);

    /** The deepest nesting of objects and arrays in the text, counted without parsing it
        (brackets inside strings do not count). */
    static int nestingDepth (const juce::String& json);
};
