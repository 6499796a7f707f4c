#pragma once

// Fuzz entry for the content library's file reader: the bytes become one library file ("Samples",
// "Tracks", "Presets", "Packs" or "Settings": the one whose tree type the bytes begin with, else
// "Samples") and are read the way
// the library reads it at start, then merged into a live tree. A libFuzzer target calls this from
// LLVMFuzzerTestOneInput; the preset-library tests run it over a seed corpus and mutated inputs.

#include "FuzzHarness.h"
#include "preset_library/LibraryFiles.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace fervor::fuzz
{
/** The folder the fuzz entry writes its library files in, one per process. */
inline juce::File libraryFileFuzzFolder()
{
    static const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                         .getNonexistentChildFile ("fervor-library-fuzz", {}, false);
    folder.createDirectory();
    return folder;
}

/** The library file whose tree type (with its terminating zero) the input begins with. */
inline LibraryFiles::Name libraryFileNameFor (const uint8_t* data, size_t size)
{
    for (int i = 0; i < LibraryFiles::numNames; ++i)
    {
        const auto name = (LibraryFiles::Name) i;
        const auto type = LibraryFiles::treeTypeOf (name).toString();
        const auto length = (size_t) type.getNumBytesAsUTF8() + 1;

        if (size >= length && std::memcmp (data, type.toRawUTF8(), length) == 0)
            return name;
    }

    return LibraryFiles::samples;
}
} // namespace fervor::fuzz

/** Writes one input as a library file and reads it. Returns whether the reader kept its promises:
    either the file held its own tree, which came back, merged into a live tree of that type, and
    left the file in place; or it held nothing (empty), and nothing came back; or it held something
    else, and no tree came back and the file was moved aside byte for byte. Never crashes or hangs
    on any input. */
inline bool fuzzLibraryFile (const uint8_t* data, size_t size)
{
    const fervor::fuzz::ScopedSilentLog silence;
    const auto name = fervor::fuzz::libraryFileNameFor (data, size);
    const auto type = LibraryFiles::treeTypeOf (name);
    const auto file = fervor::fuzz::libraryFileFuzzFolder().getChildFile (LibraryFiles::fileNameOf (name));
    const juce::MemoryBlock input (data, size);

    file.deleteFile();

    if (size > 0 && ! file.replaceWithData (data, size))
        return false;

    const auto contents = LibraryFiles::read (file, type);
    bool kept = true;

    if (contents.tree.isValid())
    {
        juce::ValueTree live (type);
        live.setProperty ("before", 1, nullptr);
        live.appendChild (juce::ValueTree ("Old"), nullptr);
        LibraryFiles::replaceContents (live, contents.tree);

        kept = contents.status.state == LibraryFiles::Status::read && contents.tree.hasType (type)
            && live.isEquivalentTo (contents.tree) && file.existsAsFile();
    }
    else if (size == 0)
    {
        kept = contents.status.state == LibraryFiles::Status::missing;
    }
    else
    {
        juce::MemoryBlock aside;
        kept = contents.status.state == LibraryFiles::Status::keptAside && ! file.exists()
            && contents.status.keptAsideAs.loadFileAsData (aside) && aside == input;
    }

    contents.status.keptAsideAs.deleteFile();
    file.deleteFile();
    return kept;
}
