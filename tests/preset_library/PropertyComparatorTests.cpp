// The table view's sort order: one property's text (or the type name) in natural order.

#include <gtest/gtest.h>

#include "preset_library/PropertyComparator.h"

namespace
{
// A null key gives a tree with a type but no properties; the text is then ignored.
juce::ValueTree item (const char* type, const char* key, const char* text)
{
    juce::ValueTree tree (type);

    if (key != nullptr)
        tree.setProperty (key, text, nullptr);

    return tree;
}

// Reduces a comparison result to -1, 0 or 1, since only its sign matters: 7 becomes 1, -3 becomes
// -1.
int sign (int value)   { return (value > 0) - (value < 0); }
} // namespace

TEST (PropertyComparator, ComparesByOnePropertyInNaturalOrder)
{
    struct Row { const char* key; bool ascending; juce::ValueTree first, second; int expected; const char* what; };

    // The expected sign is for first against second. "9.5" precedes "10.25" because 9 is less than
    // 10, where plain text order would put the "1" first. A tree with other properties but not the
    // key counts as empty text, while one with no properties at all compares equal to anything
    // here.
    const Row rows[] = {
        { "name", true,  item ("Sample", "name", "Item 2"),   item ("Sample", "name", "item 10"),  -1, "digits by value, case ignored" },
        { "name", false, item ("Sample", "name", "Item 2"),   item ("Sample", "name", "item 10"),   1, "descending reverses" },
        { "name", true,  item ("Sample", "name", "beta"),     item ("Sample", "name", "Alpha"),     1, "plain text" },
        { "name", true,  item ("Sample", "name", "ABC"),      item ("Sample", "name", "abc"),       0, "case only" },
        { "name", true,  item ("Sample", "name", "a"),        item ("Sample", "title", "z"),        1, "a missing property is empty text" },
        { "length", true, item ("Track", "length", "9.5"),    item ("Track", "length", "10.25"),   -1, "numbers in text" },
        { "",     true,  item ("beta", "name", "a"),          item ("Alpha", "name", "z"),          1, "no key: by type name" },
        { "",     false, item ("beta", "name", "a"),          item ("Alpha", "name", "z"),         -1, "no key, descending" },
        { "name", true,  item ("Sample", nullptr, nullptr),   item ("Sample", "name", "a"),         0, "a tree without properties" },
        { "name", true,  juce::ValueTree(),                   item ("Sample", "name", "a"),         0, "an invalid tree" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        PropertyComparator comparator;
        comparator.setSortKey (row.key, row.ascending);
        EXPECT_EQ (sign (comparator.compareElements (row.first, row.second)), row.expected);
        // Swapping the arguments must flip the sign, and 0 must stay 0; a sort needs this to give
        // a consistent order.
        EXPECT_EQ (sign (comparator.compareElements (row.second, row.first)), -row.expected);
    }
}

TEST (PropertyComparator, SortsATreesChildren)
{
    juce::ValueTree results ("Results");

    for (const auto* name : { "Item 10", "item 2", "Item 1", "item 20" })
        results.appendChild (item ("Sample", "name", name), nullptr);

    // Reads the children anew at each call, so it shows the order after the latest sort.
    auto order = [&]
    {
        juce::StringArray names;

        for (const auto& child : results)
            names.add (child.getProperty ("name").toString());

        return names.joinIntoString ("|");
    };

    PropertyComparator comparator;
    comparator.setSortKey ("name", true);
    results.sort (comparator, nullptr, true);
    EXPECT_EQ (order(), "Item 1|item 2|Item 10|item 20");

    // The same comparator is used again, so the new direction has to replace the old one. The sort
    // starts from the ascending result and must reverse it completely, as no two names are equal.
    comparator.setSortKey ("name", false);
    results.sort (comparator, nullptr, true);
    EXPECT_EQ (order(), "item 20|Item 10|item 2|Item 1");
}
