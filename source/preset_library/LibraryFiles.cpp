/*
 * Maps each library file to its name, tree type and path, reads and writes the trees, and refills
 * a tree in place. Reading sorts the outcome into a Status, whose mayWrite later decides whether
 * the file may be replaced. Writing builds the new file first and swaps it in as the last step.
 */
#include "preset_library/LibraryFiles.h"

#include "core/MySharedData.h"
#include "core/SharedConstants.h"

namespace LibraryFiles
{
juce::String fileNameOf (Name name)
{
    static const char* const names[] = { "Samples", "Tracks", "Presets", "Packs", "Settings" };
    // The array must follow the order of Name. An out-of-range value is clamped, so 5 gives
    // "Settings".
    return names[juce::jlimit (0, (int) numNames - 1, (int) name)];
}

juce::Identifier treeTypeOf (Name name)
{
    return name == settings ? juce::Identifier ("settings") : juce::Identifier (fileNameOf (name));
}

juce::File fileOf (Name name)
{
    return libraryFolder.getChildFile (fileNameOf (name));
}

Contents read (const juce::File& file, const juce::Identifier& treeType)
{
    Contents contents;

    if (! file.existsAsFile() || file.getSize() == 0)
    {
        contents.status.state = Status::missing;
        return contents;
    }

    auto tree = StateChunkReader::readValueTreeFile (file, contents.status.error, maxFileBytes, treeLimits);

    if (tree.hasType (treeType))
    {
        contents.tree = tree;
        contents.status.state = Status::read;
        return contents;
    }

    if (tree.isValid())
        contents.status.error = "a tree of type " + tree.getType().toString();

    contents.status.keptAsideAs = MySharedData::keepAsideUnreadableFile (file, contents.status.error);
    // An empty File means the move failed; the state unreadable then keeps the file from being
    // written at exit.
    contents.status.state = contents.status.keptAsideAs == juce::File() ? Status::unreadable : Status::keptAside;
    return contents;
}

bool write (const juce::File& file, const juce::ValueTree& tree)
{
    if (! file.getParentDirectory().createDirectory())
        return false;

    juce::TemporaryFile temp (file);

    {
        juce::FileOutputStream out (temp.getFile(), 16384);

        if (! out.openedOk())
            return false;

        tree.writeToStream (out);
        // Flushing before the status check lets a failure in the last buffered bytes count as
        // well.
        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    return temp.overwriteTargetFileWithTemporary();
}

void replaceContents (juce::ValueTree target, const juce::ValueTree& source)
{
    target.copyPropertiesFrom (source, nullptr);
    target.removeAllChildren (nullptr);

    // A node has only one parent, so appending the child itself would take it out of the source.
    for (const auto& child : source)
        target.appendChild (child.createCopy(), nullptr);
}
} // namespace LibraryFiles
