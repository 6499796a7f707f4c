#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include "core/InternalPluginChunkReader.h"

/** The content library's files in <data root>/Library: "Samples", "Tracks", "Presets", "Packs"
    (each the tree of that name) and "Settings" (the tree "settings"), all in the framework's
    binary value-tree form.

    Every file is read through the checked value-tree reader within bounds that fit a library. A
    file that holds anything but its own complete tree is moved aside ("<name>.corrupt") instead
    of being overwritten later; a file is written back only when it was read, was missing, or was
    moved aside, and always through a temporary file moved over the old one, so a failed write
    never leaves half a file. */
namespace LibraryFiles
{
enum Name
{
    samples,
    tracks,
    presets,
    packs,
    settings,
    numNames
};

/** The file's name in the library folder ("Samples" ... "Settings"). */
juce::String fileNameOf (Name name);

/** The type of the tree the file holds ("Samples" ... "Packs", and "settings"). */
juce::Identifier treeTypeOf (Name name);

/** The file itself, below the data root's "Library" folder. */
juce::File fileOf (Name name);

/** Longest library file read, and the bounds on its shape: a library of some hundred thousand
    entries fits with room to spare. */
inline constexpr juce::int64 maxFileBytes = (juce::int64) 256 * 1024 * 1024;
inline constexpr StateChunkReader::TreeLimits treeLimits { 4096, 16 * 1024 * 1024 };

/** What became of one library file at start. */
struct Status
{
    enum State
    {
        notRead,      ///< the reader stopped before it
        missing,      ///< no file, or an empty one: nothing to lose
        read,         ///< its tree was read
        keptAside,    ///< unreadable, moved to keptAsideAs
        unreadable    ///< unreadable and it could not be moved: it is never overwritten
    };

    State state = notRead;
    juce::File keptAsideAs;
    juce::String error;

    /** Whether the file may be written at exit without losing anything. */
    bool mayWrite() const noexcept   { return state == missing || state == read || state == keptAside; }
};

struct Contents
{
    juce::ValueTree tree;   ///< the file's tree, or invalid
    Status status;
};

/** Reads one file that should hold a tree of the given type. Any thread. */
Contents read (const juce::File& file, const juce::Identifier& treeType);

/** Writes the tree through a temporary file (16384-byte buffer) moved over the file. */
bool write (const juce::File& file, const juce::ValueTree& tree);

/** Gives the target the source's properties and deep copies of its children, in place: the
    target's type and its listeners stay. */
void replaceContents (juce::ValueTree target, const juce::ValueTree& source);
} // namespace LibraryFiles
