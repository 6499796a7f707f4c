#pragma once

// Fuzz entry for the user file reader: the bytes become a user file on disk and are read the way
// the shared data object reads it at start. A libFuzzer target calls this from
// LLVMFuzzerTestOneInput; the core tests run it over a seed corpus and mutated inputs. The
// builders below make the hostile user files that both use.

#include "FuzzSupport.h"
#include "core/MySharedData.h"

#include <cstddef>
#include <cstdint>

namespace fervor::fuzz
{
/** A user file whose "userData" tree holds a chain of children the given number of levels deep
    (five bytes a level). */
inline juce::MemoryBlock deeplyNestedUserFile (int levels)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.write ("userData", 9);
    out.writeCompressedInt (0);

    for (int i = 1; i < levels; ++i)
    {
        out.writeCompressedInt (1);
        out.write ("a", 2);
        out.writeCompressedInt (0);
    }

    out.writeCompressedInt (0);
    out.flush();
    return block;
}

/** A user file whose "userData" tree has one property that claims an array of the given number
    of elements, none of which follow. */
inline juce::MemoryBlock hugeArrayClaimUserFile (int claimedElements)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.write ("userData", 9);
    out.writeCompressedInt (1);
    out.write ("big", 4);
    out.writeCompressedInt (6);    // the value's byte count, which the framework does not check
    out.writeByte (7);              // array marker
    out.writeCompressedInt (claimedElements);
    out.writeCompressedInt (0);
    out.flush();
    return block;
}

/** The bytes the framework writes for a tree. */
inline juce::MemoryBlock valueTreeBytes (const juce::ValueTree& tree)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    tree.writeToStream (out);
    out.flush();
    return block;
}

/** The folder the fuzz entry writes its user file in, one per process. */
inline juce::File userFileFuzzFolder()
{
    static const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                         .getNonexistentChildFile ("fervor-user-file-fuzz", {}, false);
    folder.createDirectory();
    return folder;
}
} // namespace fervor::fuzz

/** Writes one input as a user file and reads it. Returns whether the reader kept its promises:
    either the file held a "userData" tree, which came back and left the file in place; or it held
    nothing, and nothing came back; or it held something else, and no tree came back and the file
    was moved aside byte for byte. Never crashes or hangs on any input. */
inline bool fuzzUserFile (const uint8_t* data, size_t size)
{
    const fervor::fuzz::ScopedSilentLog silence;
    const auto file = fervor::fuzz::userFileFuzzFolder().getChildFile ("user");
    const juce::MemoryBlock input (data, size);

    file.deleteFile();

    if (size > 0 && ! file.replaceWithData (data, size))
        return false;

    const auto contents = MySharedData::readUserFile (file);
    bool kept = contents.replaceable;

    if (contents.tree.isValid())
    {
        kept = kept && contents.tree.hasType ("userData") && contents.keptAside == juce::File() && file.existsAsFile();
    }
    else if (size == 0)
    {
        kept = kept && contents.keptAside == juce::File();
    }
    else
    {
        juce::MemoryBlock aside;
        kept = kept && ! file.exists() && contents.keptAside.loadFileAsData (aside) && aside == input;
    }

    contents.keptAside.deleteFile();
    file.deleteFile();
    return kept;
}
