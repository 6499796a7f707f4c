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

    The text is read by a reader of our own in one forward pass, within bounds (nesting depth,
    members of one object, values and distinct names in the whole reply), so that no reply can
    exhaust the stack or take more than time in proportion to its length. Numbers are read
    without overflow: an integer too large for 64 bits becomes a double, a number beyond the range
    of a double is refused. Otherwise it reads what the framework's JSON parser reads, with the
    same values. Any thread; nothing is shared.
*/
struct JsonToJuceReader
{
    /** Levels of nested objects and arrays a reply may have. */
    static constexpr int maxDepth = 64;
    /** Members of one object, and scalar elements of one array (each becomes a property). */
    static constexpr int maxMembers = 1000;
    /** Values (objects, arrays and scalars) in a whole reply. */
    static constexpr int maxValues = 200000;
    /** Different member names in a whole reply. */
    static constexpr int maxNames = 10000;

    /** Converts the text into the target tree (the caller's tree itself, not a copy). Returns
        false, leaving the target untouched, when the text is not JSON, is a scalar, or is over
        the bounds; empty or blank text is valid and adds nothing. A refusal is logged with its
        reason. */
    static bool parse (const juce::String& json, juce::ValueTree target);

    /** The same, giving the reason of a refusal. */
    static bool parse (const juce::String& json, juce::ValueTree target, juce::String& error);

    /** Reads JSON text into a value within the bounds above (empty text gives an empty value). */
    static juce::Result read (const juce::String& json, juce::var& result);

    /** The object rule. Returns false (tree unchanged) for anything but an object or array. */
    static bool varToTree (const juce::var& value, juce::ValueTree tree, juce::int16 depth);

    /** The array rule. */
    static bool arrayToTree (const juce::var& value, juce::ValueTree tree, juce::int16 depth);
};
