// The shared data object's own files in the binary value-tree form: reading and writing the user
// file, reading a per-processor file of the "Midi Maps" folder, and keeping an unreadable file
// aside instead of overwriting it. Every read goes through the checked value-tree reader.

#include "core/MySharedData.h"
#include "core/InternalPluginChunkReader.h"

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
 #include <sys/stat.h>
#endif

namespace
{
const juce::Identifier userDataType { "userData" };

// A user file holds an account, the sizes of some windows and colour settings: a few kilobytes
// and a few hundred names. The bounds leave ample room and keep a hostile file cheap to refuse.
constexpr juce::int64 maxUserFileBytes = 4 * 1024 * 1024;
constexpr StateChunkReader::TreeLimits userFileLimits { 1024, 32768 };

/** Creates the file empty, readable and writable by its owner alone. */
bool restrictToOwner (const juce::File& file)
{
    if (! file.create())
        return false;

   #if JUCE_LINUX || JUCE_MAC || JUCE_BSD
    return ::chmod (file.getFullPathName().toRawUTF8(), S_IRUSR | S_IWUSR) == 0;
   #else
    return true;
   #endif
}
} // namespace

//==============================================================================
juce::File MySharedData::keepAsideUnreadableFile (const juce::File& file, const juce::String& reason)
{
    const auto aside = file.getSiblingFile (file.getFileName() + ".corrupt").getNonexistentSibling();

    if (! file.moveFileTo (aside))
    {
        juce::Logger::writeToLog ("Unreadable file left in place (" + reason + "), it cannot be moved: "
                                  + file.getFullPathName());
        return {};
    }

    juce::Logger::writeToLog ("Unreadable file kept as " + aside.getFullPathName() + " (" + reason + ")");
    return aside;
}

MySharedData::UserFileContents MySharedData::readUserFile (const juce::File& file)
{
    UserFileContents contents;

    if (! file.existsAsFile() || file.getSize() == 0)
        return contents;

    juce::String error;
    auto tree = StateChunkReader::readValueTreeFile (file, error, maxUserFileBytes, userFileLimits);

    if (tree.hasType (userDataType))
    {
        contents.tree = tree;
        return contents;
    }

    contents.keptAside = keepAsideUnreadableFile (file, tree.isValid() ? "a tree of type " + tree.getType().toString()
                                                                        : error);
    contents.replaceable = contents.keptAside != juce::File();
    return contents;
}

void MySharedData::loadUserData()
{
    const auto file = getUserFile();
    auto contents = readUserFile (file);
    userFileReplaceable = contents.replaceable;

    if (! file.existsAsFile())
        file.create();

    // Nothing readable (a new, empty or unreadable file) starts a fresh tree.
    userTree = contents.tree.isValid() ? contents.tree : juce::ValueTree (userDataType);

    const juce::String directory = userTree.getProperty ("directory").toString();

    if (directory.isNotEmpty() && juce::File::isAbsolutePath (directory) && juce::File (directory).isDirectory())
        lastUsedFolder = juce::File (directory);

    getProductTree().setProperty ("version", (double) productVersion, nullptr);
}

bool MySharedData::saveUserData()
{
    if (millisecondClock() < 10000 || ! userFileReplaceable)
        return false;

    userTree.setProperty ("directory", lastUsedFolder.getFullPathName(), nullptr);

    const auto file = getUserFile();

    if (! file.getParentDirectory().createDirectory())
        return false;

    // Written beside the old file and moved over it, so a failure never leaves no user file.
    // The file holds the account session: it is created readable and writable by its user only
    // before anything is written to it (the move keeps the permissions).
    juce::TemporaryFile temp (file);

    if (! restrictToOwner (temp.getFile()))
        return false;

    {
        juce::FileOutputStream out (temp.getFile(), 16384);

        if (! out.openedOk())
            return false;

        if (userTree.isValid())
            userTree.writeToStream (out);
        else
            juce::ValueTree (userDataType).writeToStream (out);

        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    return temp.overwriteTargetFileWithTemporary();
}

//==============================================================================
juce::ValueTree MySharedData::loadMidiMapFile (const juce::String& name) const
{
    const auto file = midiMapsFolder.getChildFile (juce::File::createLegalFileName (name));

    if (! file.existsAsFile())
        return {};

    juce::String error;
    auto tree = StateChunkReader::readValueTreeFile (file, error);

    if (! tree.isValid())
        juce::Logger::writeToLog ("MIDI map file ignored (" + error + "): " + file.getFullPathName());

    return tree;
}
