#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** Reads state chunks and settings files that come from outside (a host's project, a preset file,
    a settings file on disk) without trusting them: every count and length is checked against the
    bytes that are there, nesting is bounded, and anything truncated or malformed is refused with a
    reason instead of being half-read. */
namespace StateChunkReader
{
/** Deepest nesting of trees (and of XML elements) that is accepted. */
inline constexpr int maxTreeDepth = 64;
/** Deepest nesting of arrays inside one property value. */
inline constexpr int maxVarDepth = 16;

/** Reads the framework's binary value-tree form. Returns an invalid tree and sets the error
    text when the data is not a complete, well-formed tree. */
juce::ValueTree readBinaryValueTree (const void* data, size_t size, juce::String& error);

/** Recognises the older XML-in-binary chunk ("VC2!", a positive 32-bit little-endian length, then
    UTF-8 XML text) and parses its text. Returns null when the data is not such a chunk or its text
    does not parse (then the chunk is read as a binary value tree instead). */
std::unique_ptr<juce::XmlElement> readXmlChunk (const void* data, size_t size);

/** Parses XML text, refusing documents nested deeper than maxTreeDepth. */
std::unique_ptr<juce::XmlElement> parseXmlSafely (const juce::String& text);

/** Reads a whole file written in the binary value-tree form (at most maxBytes long). */
juce::ValueTree readValueTreeFile (const juce::File& file, juce::String& error, juce::int64 maxBytes = 16 * 1024 * 1024);
} // namespace StateChunkReader
