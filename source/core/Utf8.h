#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

/** Strict UTF-8 for text that comes from outside (files, chunks, archive entry names, folder
    listings, links). The framework's own check lets overlong forms through (C0 80 for a zero,
    for example), and its string code then reads past the end of what it was given; nothing from
    outside becomes a juce::String before it passed here. */
namespace Utf8
{
/** Whether the bytes are well-formed UTF-8: shortest forms only, no surrogate halves, nothing
    above U+10FFFF, and (unless allowed) no zero byte. */
bool isValid (const char* data, size_t size, bool allowZero = false) noexcept;

/** Decodes one code point starting at data[pos] of well-formed UTF-8 and moves pos past it. */
juce::juce_wchar decode (const char* data, size_t size, size_t& pos) noexcept;

/** The text of strictly valid UTF-8 bytes (no zero byte); false when they are not. */
bool toString (const char* data, size_t size, juce::String& result);
} // namespace Utf8
