#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** Folder listings that never make a juce::String from a name that is not valid UTF-8: the
    framework's own directory iterators do, and its string code then reads past the name. Entries
    with such names (left by a damaged archive or another program) are skipped. Symbolic links to
    folders are not followed. */
namespace SafeDirectory
{
enum What
{
    files = 1,
    folders = 2,
    filesAndFolders = 3
};

/** Calls visit for every entry of the folder (and, when recursive, of its sub-folders) whose name
    is valid UTF-8 and, for files, matches the wildcard (ignoring case); hidden entries (names
    starting with '.') are skipped. visit returns false to stop. Returns false when it was stopped. */
bool forEachChild (const juce::File& folder, What what, bool recursive, const juce::String& fileWildcard,
                   const std::function<bool (const juce::File&)>& visit);

/** The entries forEachChild visits, in the order found. */
juce::Array<juce::File> findChildren (const juce::File& folder, What what, bool recursive,
                                      const juce::String& fileWildcard = "*");

/** Whether the folder holds any entry at all (hidden ones and badly named ones included). */
bool hasAnyEntry (const juce::File& folder);
} // namespace SafeDirectory
