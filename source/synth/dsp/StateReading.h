#pragma once

#include <juce_core/juce_core.h>
#include <cmath>

/** Reading numbers back from saved state. Trees loaded from XML hold text, binary trees hold
    numbers; anything that is not a finite number gives the fallback. The tree overloads take any
    tree with getProperty (a juce::ValueTree), so this layer needs no more than juce_core. */
namespace state_reading
{
inline double readNumber (const juce::var& v, double fallback)
{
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

inline bool readBool (const juce::var& v, bool fallback)
{
    if (v.isVoid() || v.isUndefined())
        return fallback;

    if (v.isString())
        return v.toString().trim().equalsIgnoreCase ("true") || readNumber (v, 0.0) != 0.0;

    return (v.isBool() || v.isInt() || v.isInt64() || v.isDouble()) ? (bool) v : fallback;
}

template <typename Tree>
double readNumber (const Tree& tree, const juce::Identifier& key, double fallback)
{
    return readNumber (tree.getProperty (key), fallback);
}

template <typename Tree>
bool readBool (const Tree& tree, const juce::Identifier& key, bool fallback)
{
    return readBool (tree.getProperty (key), fallback);
}
} // namespace state_reading
