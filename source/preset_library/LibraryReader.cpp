/*
 * Restores the saved library in the background, one file at a time: each read's status goes to the
 * manager, and valid contents replace those of the live tree. The manager is told at the end that
 * loading is done; a stop between files skips that call.
 */
#include "preset_library/LibraryReader.h"

#include "preset_library/LibraryManager.h"

LibraryReader::LibraryReader (LibraryManager& m, const juce::ValueTree& libraryRoot)
    : juce::Thread ("Library Reader"),
      manager (m),
      root (libraryRoot)
{
}

LibraryReader::~LibraryReader()
{
    // Waits without a time limit, because run() uses the manager and this object's members.
    stopThread (-1);
}

void LibraryReader::run()
{
    for (const auto name : { LibraryFiles::samples, LibraryFiles::tracks, LibraryFiles::presets, LibraryFiles::packs })
    {
        if (threadShouldExit())
            return;   // the files not read yet are not written back either

        const auto contents = LibraryFiles::read (LibraryFiles::fileOf (name), LibraryFiles::treeTypeOf (name));
        manager.fileStatus[(size_t) name] = contents.status;

        if (! contents.tree.isValid())
            continue;

        const juce::ScopedLock sl (manager.lock);
        LibraryFiles::replaceContents (root.getOrCreateChildWithName (LibraryFiles::treeTypeOf (name), nullptr), contents.tree);

        if (name == LibraryFiles::samples && contents.tree.hasProperty ("UID"))
            manager.setUidCounter ((juce::int32) (int) contents.tree.getProperty ("UID"));
    }

    manager.libraryFilesDone();
}
