#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

/** The rebuild of a processor's preset index from its preset files, done on a copy.

    The searcher thread takes a snapshot of the index (a deep copy of every entry, under the
    library lock), rebuilds the copy from the files without any lock, and the message thread then
    merges the result into the live index: only what the rebuild changed is written into the live
    entries, so entries (the processor's meta tree among them) stay the same objects, and changes
    made on the message thread meanwhile are kept. */
namespace PresetIndexRebuild
{
struct Result
{
    juce::ValueTree index { "presets" };   ///< the rebuilt entries
    juce::Array<int> origins;              ///< per rebuilt entry: its snapshot child, or -1 when new
};

/** Rebuilds the snapshot's entries from the "*.fx" files below folder (recursively):
    - clean-up, last entry first: entries without "name", without both "id" and "path", or whose
      "path" names no file are dropped, so is every entry whose "name" + "pack" came before it
      (searching from the end: of duplicates the later one stays); "state" is removed from all;
    - each file then fills the entry of its base name (appended when missing): "name",
      "preset_name" and "path" when it had no name, "pack" = the file's folder, every attribute of
      the file but "state" that the entry lacks, and the "asset" child's properties.
    A file that is not XML is deleted. A file lying directly in folder (a finished download) is
    first moved into the pack folder it names ("User" when none), replacing a file there.
    Returns false when shouldStop said so (the result is then incomplete). */
bool run (const juce::ValueTree& snapshot, const juce::File& folder, Result& result,
          const std::function<bool()>& shouldStop);

/** Writes into the live index what the rebuild changed: entries it dropped are removed (when
    still there), properties it set, changed or removed are written into the original entries,
    entries it made are appended (or, when the live index got an entry of that name meanwhile,
    written into that one). Message thread, under the library lock. */
void merge (juce::ValueTree live, const juce::Array<juce::ValueTree>& originals,
            const juce::ValueTree& snapshot, const Result& result);
} // namespace PresetIndexRebuild
