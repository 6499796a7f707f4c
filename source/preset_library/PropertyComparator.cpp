/*
 * Compares value trees for sorting, using the key and direction that setSortKey stored beforehand.
 */
#include "preset_library/PropertyComparator.h"

void PropertyComparator::setSortKey (const juce::String& propertyName, bool ascending)
{
    property = propertyName;
    isAscending = ascending;
}

int PropertyComparator::compareElements (const juce::ValueTree& first, const juce::ValueTree& second) const
{
    if (! first.isValid() || ! second.isValid() || first.getNumProperties() == 0 || second.getNumProperties() == 0)
        return 0;

    int result = 0;

    if (property.isEmpty())
    {
        result = first.getType().toString().compareNatural (second.getType().toString());
    }
    else
    {
        const juce::Identifier key (property);
        // Natural order puts "Kick 2" before "Kick 10", where plain text order would not. A
        // missing property compares as empty text.
        result = first.getProperty (key).toString().compareNatural (second.getProperty (key).toString());
    }

    // Negating swaps the order but keeps ties at 0.
    return isAscending ? result : -result;
}
