#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** Orders value trees by one property's text, or by their type names when no property is named,
    in the framework's natural order (case ignored, runs of digits by value, white space runs
    skipped); the form that juce::ValueTree::sort takes. The table view sorts by it. */
class PropertyComparator
{
public:
    /** An empty property name sorts by type name. */
    void setSortKey (const juce::String& propertyName, bool ascending);

    /** Negative, 0 or positive. 0 when either tree is invalid or has no properties. */
    int compareElements (const juce::ValueTree& first, const juce::ValueTree& second) const;

private:
    juce::String property;
    bool isAscending = true;
};
