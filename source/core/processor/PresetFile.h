#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** The preset file "<name>.fx" of every processor: the XML form of a "Preset" value tree.

    Layout: <presets folder>/<processor name>/<pack>/<name>.fx. A file is the tree written with the
    framework's default XML text format (the XML header naming UTF-8, an empty line, "\r\n" line
    ends, attribute lines wrapped at 60 characters). Every property is an attribute of the root
    element "Preset"; "state" holds the processor's state chunk as hexadecimal text, two lower-case
    digits per byte with one blank between bytes; an optional "asset" child element describes the
    audio asset the preset uses.

    Files come from outside (the store, other machines, other versions), so they are read through
    the checked XML reader only, and every name that becomes part of a path is made a legal file
    name and checked to stay inside its folder. */
namespace PresetFile
{
/** ".fx" */
inline constexpr const char* extension = ".fx";

/** Longest preset file that is read. */
inline constexpr juce::int64 maxFileBytes = 32 * 1024 * 1024;

/** The version written into "product_version": "8.27". */
juce::String versionText();

/** The state chunk as the file's "state" text: "0a ff 10" (lower case, one blank between bytes). */
juce::String toHexState (const void* data, size_t size);

/** Decodes "state" text: pairs of hexadecimal digits in either letter case, anything else skipped,
    a last unpaired digit dropped. */
juce::MemoryBlock fromHexState (const juce::String& text);

/** The tree a save writes: a deep copy of the meta tree's "asset" child (when it has one), every
    meta property in order (then "state"), and "preset_name" = fileName. */
juce::ValueTree makePresetTree (const juce::ValueTree& meta, const juce::String& hexState, const juce::String& fileName);

/** The exact text of a preset file holding the tree. */
juce::String toFileText (const juce::ValueTree& preset);

/** Writes the tree as a preset file: into a hidden temporary file beside the target, which then
    replaces the target in one move, so an interrupted save leaves the old file whole. Creates the
    target's folder. Returns whether the target now holds the new preset. */
bool write (const juce::ValueTree& preset, const juce::File& target);

/** What reading a preset file found. */
enum class Outcome
{
    preset,         ///< a "Preset"-like tree with attributes
    notXml,         ///< the file is not acceptable XML (it may be deleted)
    noAttributes,   ///< XML whose root element carries no attributes (it may be deleted)
    unreadable      ///< missing, a folder, too long or not readable (left alone)
};

struct Contents
{
    Outcome outcome = Outcome::unreadable;
    juce::ValueTree tree;   ///< valid only for Outcome::preset; every property as text
    juce::String error;
};

/** Reads a preset file through the checked XML reader. Never deletes anything itself. */
Contents read (const juce::File& file);

/** The name as a legal file name (characters a file name cannot hold removed, surrounding blanks
    and dots trimmed); empty when nothing usable remains ("", ".", ".."). */
juce::String legalName (const juce::String& name);

/** The child of root named after the (legalised) name, or no file when the name is not usable or
    the result would not lie directly inside root. */
juce::File childOf (const juce::File& root, const juce::String& name);

/** The base name of a file: its name without the text from its last "." on. */
juce::String baseNameOf (const juce::File& file);
} // namespace PresetFile
