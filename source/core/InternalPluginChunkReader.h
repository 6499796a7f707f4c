#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <limits>

/** Reads state chunks and settings files that come from outside (a host's project, a preset file,
    a settings or user file on disk) without trusting them: every count and length is checked against the
    bytes that are there, nesting is bounded, and anything truncated or malformed is refused with a
    reason instead of being half-read. */
namespace StateChunkReader
{
/** Deepest nesting of trees (and of XML elements) that is accepted. */
inline constexpr int maxTreeDepth = 64;
/** Deepest nesting of arrays inside one property value. */
inline constexpr int maxVarDepth = 16;

/** Bounds on the shape of a tree that go beyond the bytes being there. The defaults (no bounds)
    suit state chunks; inputs with a known, small shape set tighter ones. */
struct TreeLimits
{
    /** Most properties in one tree. The framework finds a property by a linear search, so
        building a tree costs the square of its property count. */
    int maxPropertiesPerTree = std::numeric_limits<int>::max();

    /** Most trees and properties in the whole input. Every new name joins the framework's sorted
        string pool, whose cost grows with the square of the number of names. */
    int maxNamedItems = std::numeric_limits<int>::max();
};

/** Reads the framework's binary value-tree form. Returns an invalid tree and sets the error
    text when the data is not a complete, well-formed tree within the limits. */
juce::ValueTree readBinaryValueTree (const void* data, size_t size, juce::String& error,
                                     const TreeLimits& limits = {});

/** Recognises the older XML-in-binary chunk ("VC2!", a positive 32-bit little-endian length, then
    UTF-8 XML text) and parses its text. Returns null when the data is not such a chunk or its text
    does not parse (then the chunk is read as a binary value tree instead). */
std::unique_ptr<juce::XmlElement> readXmlChunk (const void* data, size_t size);

/** Parses XML text through the checked XML reader (CheckedXml), refusing documents nested deeper
    than maxTreeDepth; null when the text is not acceptable XML. */
std::unique_ptr<juce::XmlElement> parseXmlSafely (const juce::String& text);

/** Longest file that the file readers load by default. */
inline constexpr juce::int64 defaultMaxFileBytes = 16 * 1024 * 1024;

/** Reads a whole file written in the binary value-tree form (at most maxBytes long). */
juce::ValueTree readValueTreeFile (const juce::File& file, juce::String& error,
                                   juce::int64 maxBytes = defaultMaxFileBytes, const TreeLimits& limits = {});

/** Reads a whole XML file (at most maxBytes long) through the checked XML reader. Returns null and
    sets the error text when the file is missing, too long, not valid UTF-8 or not acceptable XML. */
std::unique_ptr<juce::XmlElement> readXmlFile (const juce::File& file, juce::String& error,
                                               juce::int64 maxBytes = defaultMaxFileBytes);
} // namespace StateChunkReader
