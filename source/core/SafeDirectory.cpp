/*
 * Walks a folder through the POSIX directory calls and hands the entries that pass its filters to
 * a callback. The public listing functions share one recursive walker, which returns false only
 * when the callback asked to stop, and that false ends every level above it. The emptiness test
 * reads the directory itself, because the walker's filters would hide entries it must count.
 */
#include "core/SafeDirectory.h"

#include "core/Utf8.h"

#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

namespace SafeDirectory
{
namespace
{
struct DirCloser
{
    void operator() (DIR* d) const noexcept { closedir (d); }
};

bool isDotEntry (const char* name) noexcept
{
    return std::strcmp (name, ".") == 0 || std::strcmp (name, "..") == 0;
}

bool visitFolder (const juce::File& folder, What what, bool recursive, const juce::String& wildcard,
                  const std::function<bool (const juce::File&)>& visit, int depth)
{
    // A bound on depth keeps a hostile tree of folders from exhausting the stack.
    if (depth > 64)
        return true;

    std::unique_ptr<DIR, DirCloser> dir (opendir (folder.getFullPathName().toRawUTF8()));

    // A folder that cannot be opened counts as finished, not stopped, so the walk goes on with its
    // siblings.
    if (dir == nullptr)
        return true;

    while (auto* entry = readdir (dir.get()))
    {
        const char* name = entry->d_name;

        if (isDotEntry (name) || name[0] == '.' || ! Utf8::isValid (name, std::strlen (name)))
            continue;

        const auto child = folder.getChildFile (juce::String::fromUTF8 (name));
        struct stat info {};

        if (lstat (child.getFullPathName().toRawUTF8(), &info) != 0)
            continue;

        // lstat describes a link itself, so a link to a folder is neither kind here and is
        // skipped, which keeps link cycles out; existsAsFile follows the link, so one to a file
        // counts as a file.
        const bool isFolder = S_ISDIR (info.st_mode);
        const bool isFile = S_ISREG (info.st_mode) || (S_ISLNK (info.st_mode) && child.existsAsFile());

        if (isFolder)
        {
            if ((what & folders) != 0 && ! visit (child))
                return false;

            // The starting folder has depth 0: folders 64 levels down are still listed, those at
            // 65 are reported but not opened.
            if (recursive && ! visitFolder (child, what, recursive, wildcard, visit, depth + 1))
                return false;
        }
        else if (isFile && (what & files) != 0 && child.getFileName().matchesWildcard (wildcard, true))
        {
            if (! visit (child))
                return false;
        }
    }

    return true;
}
} // namespace

bool forEachChild (const juce::File& folder, What what, bool recursive, const juce::String& fileWildcard,
                   const std::function<bool (const juce::File&)>& visit)
{
    return visitFolder (folder, what, recursive, fileWildcard, visit, 0);
}

juce::Array<juce::File> findChildren (const juce::File& folder, What what, bool recursive, const juce::String& fileWildcard)
{
    juce::Array<juce::File> found;
    forEachChild (folder, what, recursive, fileWildcard, [&found] (const juce::File& f) { found.add (f); return true; });
    return found;
}

bool hasAnyEntry (const juce::File& folder)
{
    std::unique_ptr<DIR, DirCloser> dir (opendir (folder.getFullPathName().toRawUTF8()));

    // A missing or unreadable folder gives the same answer as an empty one.
    if (dir == nullptr)
        return false;

    while (auto* entry = readdir (dir.get()))
        if (! isDotEntry (entry->d_name))
            return true;

    return false;
}
} // namespace SafeDirectory
