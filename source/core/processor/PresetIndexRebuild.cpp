/*
 * Brings a copy of the preset index in line with the files on disk, then carries the differences
 * over to the live index. run copies the snapshot, cleans the copy, moves stray files into packs
 * and lets the files fill or add entries; merge compares the result with the same snapshot. The
 * link between the two is origins, which must stay parallel to the index's children through every
 * removal and append. The snapshot itself must not change between the two calls.
 */
#include "core/processor/PresetIndexRebuild.h"

#include "core/SafeDirectory.h"
#include "core/processor/PresetFile.h"

#include <unordered_map>
#include <unordered_set>

namespace PresetIndexRebuild
{
namespace
{
const juce::Identifier nameKey ("name"), presetNameKey ("preset_name"), pathKey ("path"), packKey ("pack"),
                       stateKey ("state"), idKey ("id"), assetType ("asset");

std::string keyOf (const juce::String& text)
{
    return text.toStdString();
}

/** The pack folder a file lying directly in the preset folder belongs to, and its place there. */
juce::File placeOfStrayFile (const juce::File& file, const juce::File& folder)
{
    const auto contents = PresetFile::read (file);

    // No place is given, so the file stays where it is and the main loop of run deletes it.
    if (contents.outcome == PresetFile::Outcome::notXml)
        return {};

    // A file that gave no tree yields an empty name here and so goes to "User" as well.
    auto pack = PresetFile::legalName (contents.tree.getProperty (packKey).toString());

    if (pack.isEmpty())
        pack = "User";

    const auto packFolder = PresetFile::childOf (folder, pack);
    return packFolder == juce::File() ? juce::File() : packFolder.getChildFile (file.getFileName());
}

void cleanUp (Result& result)
{
    auto& index = result.index;
    std::unordered_set<std::string> seen;

    // Going backwards keeps the indexes still to come valid when a child is removed, and makes the
    // later of two duplicates the one seen first.
    for (int i = index.getNumChildren(); --i >= 0;)
    {
        auto entry = index.getChild (i);
        const auto name = entry.getProperty (nameKey).toString();
        entry.removeProperty (stateKey, nullptr);

        bool drop = name.isEmpty();

        if (! drop && ! entry.hasProperty (idKey) && ! entry.hasProperty (pathKey))
            drop = true;

        if (! drop && entry.hasProperty (pathKey))
        {
            const auto path = entry.getProperty (pathKey).toString();
            drop = path.isEmpty() || ! juce::File::isAbsolutePath (path) || ! juce::File (path).existsAsFile();
        }

        if (name.isNotEmpty())
        {
            const auto key = keyOf (name + entry.getProperty (packKey).toString());

            if (! seen.insert (key).second)
                drop = true;
        }

        if (drop)
        {
            index.removeChild (i, nullptr);
            result.origins.remove (i);
        }
    }
}

void fileInto (juce::ValueTree entry, const juce::File& file, const juce::ValueTree& preset)
{
    const auto base = PresetFile::baseNameOf (file);

    if (entry.getProperty (nameKey).toString().isEmpty() || entry.getProperty (presetNameKey).toString().isEmpty())
    {
        entry.setProperty (nameKey, base, nullptr);
        entry.setProperty (presetNameKey, base, nullptr);
        entry.setProperty (pathKey, file.getFullPathName(), nullptr);
    }

    entry.setProperty (packKey, file.getParentDirectory().getFileName(), nullptr);
    entry.removeProperty (stateKey, nullptr);

    for (int i = 0; i < preset.getNumProperties(); ++i)
    {
        const auto key = preset.getPropertyName (i);

        // Values the entry already has win over the file's; "state" is kept out so the index does
        // not carry every preset's chunk.
        if (key != stateKey && ! entry.hasProperty (key))
            entry.setProperty (key, preset.getProperty (key).toString(), nullptr);
    }

    const auto asset = preset.getChildWithName (assetType);

    // copyPropertiesFrom replaces the whole set, so asset properties the file lacks disappear from
    // the entry.
    if (asset.isValid())
        entry.getOrCreateChildWithName (assetType, nullptr).copyPropertiesFrom (asset, nullptr);
}
} // namespace

bool run (const juce::ValueTree& snapshot, const juce::File& folder, Result& result,
          const std::function<bool()>& shouldStop)
{
    result = {};

    for (int i = 0; i < snapshot.getNumChildren(); ++i)
    {
        // Deep copies leave the snapshot as it was, which merge needs to tell what the rebuild
        // changed.
        result.index.appendChild (snapshot.getChild (i).createCopy(), nullptr);
        result.origins.add (i);
    }

    cleanUp (result);

    juce::Array<juce::File> files;

    if (! SafeDirectory::forEachChild (folder, SafeDirectory::files, true, "*.fx", [&] (const juce::File& file)
                                       {
                                           files.add (file);
                                           return ! shouldStop();
                                       }))
        return false;

    // Downloads waiting directly in the preset folder go to their packs first.
    std::unordered_set<std::string> listed;

    // The loop variable is a reference so that a moved file is listed under its new path; when the
    // move fails the old path stays and the file is read there.
    for (auto& file : files)
    {
        if (file.getParentDirectory() != folder)
            continue;

        const auto target = placeOfStrayFile (file, folder);

        if (target != juce::File() && target.getParentDirectory().createDirectory() && file.moveFileTo (target))
            file = target;
    }

    // Looks up entries by name alone, the first of a name winning. The stored indexes stay valid
    // because entries are only appended from here on.
    std::unordered_map<std::string, int> entryByName;

    for (int i = 0; i < result.index.getNumChildren(); ++i)
        entryByName.emplace (keyOf (result.index.getChild (i).getProperty (nameKey).toString()), i);

    for (const auto& file : files)
    {
        if (shouldStop())
            return false;

        // A stray file moved onto a listed one is listed twice now.
        if (! listed.insert (keyOf (file.getFullPathName())).second)
            continue;

        const auto contents = PresetFile::read (file);

        if (contents.outcome == PresetFile::Outcome::notXml)
        {
            file.deleteFile();
            continue;
        }

        // XML without attributes goes on with an empty tree: its entry learns only what the file's
        // path tells.
        if (contents.outcome == PresetFile::Outcome::unreadable)
            continue;

        const auto base = PresetFile::baseNameOf (file);
        juce::ValueTree entry;

        if (const auto found = entryByName.find (keyOf (base)); found != entryByName.end())
        {
            entry = result.index.getChild (found->second);
        }
        else
        {
            entry = juce::ValueTree ("Preset");
            entryByName.emplace (keyOf (base), result.index.getNumChildren());
            result.index.appendChild (entry, nullptr);
            result.origins.add (-1);
        }

        fileInto (entry, file, contents.tree);
    }

    return ! shouldStop();
}

//==============================================================================
namespace
{
/** Writes into target what turned before into after. */
void applyChanges (juce::ValueTree target, const juce::ValueTree& before, const juce::ValueTree& after)
{
    // Only differences are written: if the rebuild left a property as the snapshot had it, a newer
    // live value survives.
    for (int i = 0; i < after.getNumProperties(); ++i)
    {
        const auto key = after.getPropertyName (i);
        const auto* old = before.getPropertyPointer (key);

        if (old == nullptr || ! (*old == after.getProperty (key)))
            target.setProperty (key, after.getProperty (key), nullptr);
    }

    // This is how the "state" that cleanUp strips from the copy also leaves the live entry.
    for (int i = before.getNumProperties(); --i >= 0;)
    {
        const auto key = before.getPropertyName (i);

        if (! after.hasProperty (key))
            target.removeProperty (key, nullptr);
    }

    const auto assetAfter = after.getChildWithName (assetType);

    if (assetAfter.isValid() && ! assetAfter.isEquivalentTo (before.getChildWithName (assetType)))
        target.getOrCreateChildWithName (assetType, nullptr).copyPropertiesFrom (assetAfter, nullptr);
}
} // namespace

// originals[i] must be the live entry that snapshot child i was copied from, since one origin
// indexes both.
void merge (juce::ValueTree live, const juce::Array<juce::ValueTree>& originals,
            const juce::ValueTree& snapshot, const Result& result)
{
    std::vector<bool> kept ((size_t) originals.size(), false);

    // With three originals and origins { 0, 2, -1 }, kept becomes true, false, true: original 1
    // was dropped and is removed below, and the last entry is new.
    for (int j = 0; j < result.index.getNumChildren(); ++j)
        if (const auto origin = result.origins[j]; juce::isPositiveAndBelow (origin, originals.size()))
            kept[(size_t) origin] = true;

    for (int i = 0; i < originals.size(); ++i)
        if (! kept[(size_t) i] && originals.getReference (i).getParent() == live)
            live.removeChild (originals.getReference (i), nullptr);

    // The live entries that were not in the snapshot (found by name, then by identity).
    std::unordered_map<std::string, std::vector<int>> originalsByName;

    // Names are read from the live objects before any change is applied, so an entry and its place
    // in this map agree.
    for (int i = 0; i < originals.size(); ++i)
        originalsByName[keyOf (originals.getReference (i).getProperty (nameKey).toString())].push_back (i);

    const auto wasInSnapshot = [&] (const juce::ValueTree& child)
    {
        const auto found = originalsByName.find (keyOf (child.getProperty (nameKey).toString()));

        if (found != originalsByName.end())
            for (const auto i : found->second)
                if (originals.getReference (i) == child)
                    return true;

        return false;
    };

    std::unordered_map<std::string, juce::ValueTree> addedSinceSnapshot;

    // Collected before the loop below appends anything, so entries made by the rebuild are not
    // mistaken for additions.
    for (const auto& child : live)
        if (! wasInSnapshot (child))
            addedSinceSnapshot.emplace (keyOf (child.getProperty (nameKey).toString()), child);

    for (int j = 0; j < result.index.getNumChildren(); ++j)
    {
        const auto rebuilt = result.index.getChild (j);
        const auto origin = result.origins[j];

        if (juce::isPositiveAndBelow (origin, originals.size()))
        {
            auto original = originals.getReference (origin);

            // An entry deleted from the live index meanwhile is not brought back.
            if (original.getParent() == live)
                applyChanges (original, snapshot.getChild (origin), rebuilt);

            continue;
        }

        // Made by the rebuild: an entry of that name added since the snapshot takes it in.
        const auto added = addedSinceSnapshot.find (keyOf (rebuilt.getProperty (nameKey).toString()));

        // Compared with an empty tree every rebuilt property counts as new, so all are written and
        // none is removed.
        if (added != addedSinceSnapshot.end())
            applyChanges (added->second, juce::ValueTree ("Preset"), rebuilt);
        else
            live.appendChild (rebuilt.createCopy(), nullptr);
    }
}
} // namespace PresetIndexRebuild
