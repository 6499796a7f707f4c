// The content library's trees, files and scan folders: construction and destruction, the
// product nodes, the remembered folders and the scans. Filing audio files is in
// LibraryManagerAudio.cpp, the store side in LibraryManagerStore.cpp.

#include "preset_library/LibraryManager.h"

#include "core/MySharedData.h"
#include "core/SharedConstants.h"
#include "preset_library/AudioScanner.h"
#include "preset_library/LibraryReader.h"

#include <juce_audio_utils/juce_audio_utils.h>

namespace
{
juce::File samplesFolder()            { return userDataFolder.getChildFile ("Samples"); }
juce::File defaultScanFolder()        { return samplesFolder().getChildFile ("Downloads"); }
} // namespace

LibraryManager::LibraryManager()
    : webClient (findSharedData().get())
{
    thumbnailCache = std::make_unique<juce::AudioThumbnailCache> (thumbnailsKept);

    samplesFolder().createDirectory();
    defaultScanFolder().createDirectory();

    // The members and the root's children are the same nodes, not copies. writeLibraryFiles relies
    // on this when it looks the trees up by type below the root.
    root.appendChild (samples, nullptr);
    root.appendChild (tracks, nullptr);
    root.appendChild (presets, nullptr);
    root.appendChild (packs, nullptr);

    // From here on the reader runs beside the rest of this constructor, so the trees are attached
    // to the root before it starts.
    reader = std::make_unique<LibraryReader> (*this, root);
    reader->startThread();

    formatManager.registerFormat (new juce::WavAudioFormat(), true);
    formatManager.registerFormat (new juce::AiffAudioFormat(), false);
    formatManager.registerFormat (new juce::FlacAudioFormat(), false);
    formatManager.registerFormat (new juce::OggVorbisAudioFormat(), false);

    readSettingsFile();

    // Listening, asking the store and scanning start on the message thread. Made on another
    // thread, the manager hands them over instead of waiting for the message thread, which may
    // itself be waiting to reach the shared data object that is making this manager.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        startWebRequests();
    }
    else
    {
        // The weak reference covers a manager that is destroyed before the message loop gets to
        // this call.
        juce::MessageManager::callAsync ([library = juce::WeakReference<LibraryManager> (this)]
        {
            if (library != nullptr)
                library->startWebRequests();
        });
    }
}

// The order matters: both worker threads end before the trees are written, so neither can change a
// tree afterwards. Clearing the weak references turns a startWebRequests call that is still queued
// into a no-op.
LibraryManager::~LibraryManager()
{
    reader.reset();

    {
        // addScanDirectory replaces the scanner under the same lock. The reset waits for the scan
        // thread to end.
        const juce::ScopedLock sl (scannerLock);
        scanner.reset();
    }

    webClient.removeChangeListener (this);
    masterReference.clear();

    writeLibraryFiles();
    thumbnailCache.reset();
}

// The listener is added before the pack list is requested, so that the reply finds it in place.
// Adding the default folder also starts the first scan.
void LibraryManager::startWebRequests()
{
    webClient.addChangeListener (this);
    webClient.listPacks (productFullName);
    addScanDirectory (defaultScanFolder());
}

//==============================================================================
// Files

void LibraryManager::readSettingsFile()
{
    const auto file = LibraryFiles::fileOf (LibraryFiles::settings);

    // A settings file created here is empty, which read reports as missing, so it may still be
    // written at exit.
    if (! file.existsAsFile())
    {
        file.getParentDirectory().createDirectory();
        file.create();
    }

    const auto contents = LibraryFiles::read (file, LibraryFiles::treeTypeOf (LibraryFiles::settings));
    fileStatus[(size_t) LibraryFiles::settings] = contents.status;

    if (contents.tree.isValid())
        loadPathList (contents.tree);
}

void LibraryManager::writeLibraryFiles()
{
    libraryFolder.createDirectory();

    const juce::ScopedLock sl (lock);
    // Both trees carry the entry counter into their files, as the property "UID" on the top node.
    samples.setProperty ("UID", uidCounter.load(), nullptr);
    tracks.setProperty ("UID", uidCounter.load(), nullptr);

    for (const auto name : { LibraryFiles::samples, LibraryFiles::tracks, LibraryFiles::presets, LibraryFiles::packs })
    {
        const auto& status = fileStatus[(size_t) name];

        // A file whose tree was not taken over still holds entries that the tree in memory lacks,
        // so writing would lose them. This also covers a file that is still notRead because the
        // program ended early.
        if (! status.mayWrite())
        {
            juce::Logger::writeToLog ("Library file not written, it was not read: " + LibraryFiles::fileOf (name).getFullPathName());
            continue;
        }

        if (! LibraryFiles::write (LibraryFiles::fileOf (name), root.getChildWithName (LibraryFiles::treeTypeOf (name))))
            juce::Logger::writeToLog ("Library file could not be written: " + LibraryFiles::fileOf (name).getFullPathName());
    }

    if (fileStatus[(size_t) LibraryFiles::settings].mayWrite())
    {
        // The settings tree is built anew from the remembered folders; it is not one of the root's
        // children.
        juce::ValueTree settingsTree (LibraryFiles::treeTypeOf (LibraryFiles::settings));
        savePathList (settingsTree);
        LibraryFiles::write (LibraryFiles::fileOf (LibraryFiles::settings), settingsTree);
    }
}

void LibraryManager::libraryFilesDone()
{
    // The event is a manual-reset one: once signalled it stays so, and later calls of
    // waitForLibraryFiles return true at once.
    libraryFilesRead.signal();
    sendChangeMessage();
}

bool LibraryManager::waitForLibraryFiles (int timeoutMs)
{
    return libraryFilesRead.wait ((double) timeoutMs);
}

//==============================================================================
// Product nodes

juce::ValueTree LibraryManager::getProductPresets (const juce::String& product)
{
    const juce::ScopedLock sl (lock);
    // The result refers to the shared node itself, and the lock is released on return. Callers
    // take it again before they read or change the node.
    return presets.getOrCreateChildWithName (product, nullptr);
}

juce::ValueTree LibraryManager::getProductPacks (const juce::String& product)
{
    const juce::ScopedLock sl (lock);
    return packs.getOrCreateChildWithName (product, nullptr);
}

//==============================================================================
// Remembered folders

void LibraryManager::loadPathList (const juce::ValueTree& settingsTree)
{
    // A lookup on an invalid tree gives another invalid tree, so settings without "Library" or
    // "PathList" simply yield no entries.
    const auto pathList = settingsTree.getChildWithName ("Library").getChildWithName ("PathList");
    const juce::ScopedLock sl (foldersLock);

    for (const auto& entry : pathList)
    {
        const auto path = entry.getProperty ("path").toString();

        // A folder that does not exist at this moment is left out of the list, and so out of the
        // settings written at exit. Valid paths are added to what the list already holds.
        if (path.isNotEmpty() && juce::File::isAbsolutePath (path) && juce::File (path).isDirectory())
            rememberedFolders.add (path);
    }
}

// The tree is passed by value but refers to the caller's node, so the caller sees the result.
// Entries are appended, so a tree that already has a path list would keep its old entries too.
void LibraryManager::savePathList (juce::ValueTree settingsTree) const
{
    auto pathList = settingsTree.getOrCreateChildWithName ("Library", nullptr).getOrCreateChildWithName ("PathList", nullptr);
    const juce::ScopedLock sl (foldersLock);

    for (const auto& path : rememberedFolders)
        pathList.appendChild (juce::ValueTree ("pathType").setProperty ("path", path, nullptr), nullptr);
}

juce::StringArray LibraryManager::getRememberedFolders() const
{
    const juce::ScopedLock sl (foldersLock);
    return rememberedFolders;
}

//==============================================================================
// Scans

void LibraryManager::addScanDirectory (const juce::File& folder)
{
    // Paths are copied into a plain list under the lock, so the scanner can walk the folders
    // without holding it.
    juce::StringArray scanList;

    {
        const juce::ScopedLock sl (lock);
        auto directories = root.getOrCreateChildWithName ("directories", nullptr);
        const auto path = folder.getFullPathName();

        // A folder is registered once by its exact path, but adding it again still restarts the
        // scan.
        if (! directories.getChildWithProperty ("path", path).isValid())
            directories.appendChild (juce::ValueTree ("dir").setProperty ("path", path, nullptr), nullptr);

        for (const auto& dir : directories)
        {
            const auto dirPath = dir.getProperty ("path").toString();

            // A registered folder that is absent now stays in "directories" and is scanned again
            // once it exists.
            if (juce::File::isAbsolutePath (dirPath) && juce::File (dirPath).isDirectory())
                scanList.add (dirPath);
        }
    }

    // The download folder joins this scan only and is not registered in "directories".
    if (downloadsFolder.isDirectory())
        scanList.add (downloadsFolder.getFullPathName());

    // Outside the library lock: the scanner being stopped may be waiting for it.
    const juce::ScopedLock sl (scannerLock);
    // The old scan is joined before the new one is made, so two never run together. Whatever it
    // left unfiled is picked up again, since the new list covers every registered folder that
    // exists.
    scanner.reset();
    scanner = std::make_unique<AudioScanner> (*this, scanList);
    scanner->startThread();
}

// Gives true at once when no scan was started, and false when the time runs out. The scanner lock
// is held during the wait, so addScanDirectory on another thread cannot replace the scanner being
// waited on.
bool LibraryManager::waitForScan (int timeoutMs)
{
    const juce::ScopedLock sl (scannerLock);
    return scanner == nullptr || scanner->waitForThreadToExit (timeoutMs);
}
