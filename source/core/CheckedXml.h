#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** A small XML reader of our own for everything that comes from outside (state chunks, preset
    files, "plugins.xml", the settings file, the device setup). The framework's parser can loop for
    ever or read past its buffer on malformed input; this one reads strictly valid UTF-8 in one
    forward pass, so it always ends, and accepts only the plain XML that the program writes:
    elements, attributes, text, CDATA sections, comments, the five named entities and numeric
    character references, and an XML declaration or processing instructions before the root
    element. It refuses document type declarations, processing instructions inside elements,
    unknown entities, duplicate attributes and anything unterminated, with a reason. What it
    accepts the framework's own parser reads alike (the settings file is read again by it). */
namespace CheckedXml
{
struct Limits
{
    int maxDepth = 64;               ///< deepest element nesting
    int maxElements = 1 << 20;       ///< elements and text nodes in the whole document
    int maxAttributes = 4096;        ///< attributes of one element
};

/** Parses UTF-8 XML (an optional byte-order mark first). Returns null and sets the error text
    when the bytes are not acceptable XML within the limits. Text that is only white space
    between elements is dropped, as the framework's parser does. */
std::unique_ptr<juce::XmlElement> parse (const void* data, size_t size, juce::String& error,
                                         const Limits& limits = {});

/** The same for text that is already a string. */
std::unique_ptr<juce::XmlElement> parse (const juce::String& text, juce::String& error,
                                         const Limits& limits = {});
} // namespace CheckedXml
