#pragma once

// Fuzz entry for the reader of web replies: the bytes become the text of a reply, as the web
// client reads an answer, and are converted into a reply tree. A libFuzzer target calls this
// from LLVMFuzzerTestOneInput; the online tests run it over a seed corpus and mutated inputs.

#include "FuzzSupport.h"
#include "online/JsonToJuceReader.h"

#include <cstddef>
#include <cstdint>

namespace fervor::fuzz
{
/** The deepest chain of children below a tree (0 for a tree without children). */
inline int treeDepth (const juce::ValueTree& tree)
{
    int deepest = 0;

    for (const auto& child : tree)
        deepest = juce::jmax (deepest, 1 + treeDepth (child));

    return deepest;
}
} // namespace fervor::fuzz

/** Converts one input. Returns whether the reader kept its promises: a refused reply leaves the
    tree as it was; an accepted one fills it no deeper than the nesting bound allows. Never
    crashes or hangs on any input. */
inline bool fuzzJsonReply (const uint8_t* data, size_t size)
{
    const fervor::fuzz::ScopedSilentLog silence;
    const auto text = juce::String::createStringFromData (data, (int) size);

    juce::ValueTree tree ("response");
    tree.setProperty ("marker", 1, nullptr);

    if (! JsonToJuceReader::parse (text, tree))
        return tree.getNumProperties() == 1 && tree.getNumChildren() == 0 && (int) tree.getProperty ("marker") == 1;

    return tree.hasType ("response") && fervor::fuzz::treeDepth (tree) < JsonToJuceReader::maxDepth;
}
