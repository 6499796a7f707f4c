#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <cmath>

/** Reading numbers back from saved state. Trees loaded from XML hold text, binary trees hold
    numbers; anything that is not a finite number gives the fallback. */
namespace state_reading
{
inline double readNumber (const juce::ValueTree& tree, const juce::Identifier& key, double fallback)
{
    const auto& v = tree.getProperty (key);

    if (v.isDouble() || v.isInt() || v.isInt64() || v.isBool())
        return std::isfinite ((double) v) ? (double) v : fallback;

    if (v.isString())
    {
        const auto text = v.toString().trim();
        if (text.isEmpty() || ! text.containsOnly ("0123456789.-+eE"))
            return fallback;

        const auto parsed = text.getDoubleValue();
        return std::isfinite (parsed) ? parsed : fallback;
    }

    return fallback;
}

inline bool readBool (const juce::ValueTree& tree, const juce::Identifier& key, bool fallback)
{
    const auto& v = tree.getProperty (key);
    if (v.isVoid() || v.isUndefined())
        return fallback;

    if (v.isString())
        return v.toString().trim().equalsIgnoreCase ("true") || readNumber (tree, key, 0.0) != 0.0;

    return (v.isBool() || v.isInt() || v.isInt64() || v.isDouble()) ? (bool) v : fallback;
}
} // namespace state_reading
