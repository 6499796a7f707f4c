// The preset list, the pack folders and the preset index of a processor, and the thread
// "Preset Searching" that rebuilds the index from the preset files.

#include "core/processor/InternalPlugin.h"

#include "core/MySharedData.h"
#include "core/SafeDirectory.h"
#include "core/SharedConstants.h"
#include "core/processor/InternalPluginThreads.h"
#include "core/processor/PresetFile.h"
#include "core/processor/PresetIndexRebuild.h"

#include <unordered_set>

namespace
{
/** Makes sure the presets folder is a folder (a file of its name is removed first). */
void ensurePresetsFolder()
{
    if (presetsFolder.existsAsFile())
        presetsFolder.deleteFile();

    if (! presetsFolder.exists())
        presetsFolder.createDirectory();
}
/** The index a processor used until now belongs to no library any more (the processor's own
    first index, or a node the library replaced when it read its files): its entries, the meta
    tree among them, move into the library's index unless that has an entry of the name. */
void carryEntriesOver (juce::ValueTree previous, juce::ValueTree live)
{
    // Nothing moves when both handles refer to the same node, or when the old index still has a
    // parent and so is still part of a library.
    if (previous == live || previous.getParent().isValid())
        return;

    std::unordered_set<std::string> names;

    for (const auto& entry : live)
        names.insert (entry.getProperty ("name").toString().toStdString());

    // Always takes child 0 and detaches it first, since a node can have only one parent. The set
    // also grows with each entry moved, so of two old entries with one name only the first is
    // kept.
    while (previous.getNumChildren() > 0)
    {
        auto entry = previous.getChild (0);
        previous.removeChild (0, nullptr);

        if (names.insert (entry.getProperty ("name").toString().toStdString()).second)
            live.appendChild (entry, nullptr);
    }
}
} // namespace

void InternalPlugin::attachToLibrary (bool packsToo)
{
    // Without a library callback the processor simply goes on with its own index and lock.
    if (! libraryNodes)
        return;

    const auto nodes = libraryNodes (getName(), false);

    if (! nodes.presets.isValid() || nodes.lock == nullptr)
        return;

    {
        // The library's lock covers the move, because the receiving tree is shared. The
        // processor's own handles are switched only afterwards, while presetsTree still refers to
        // the old entries.
        const juce::ScopedLock sl (*nodes.lock);
        carryEntriesOver (presetsTree, nodes.presets);
    }

    // Lock and tree are replaced as a pair; using one with the other's predecessor would leave the
    // index unguarded.
    indexLock = nodes.lock;
    presetsTree = nodes.presets;

    // The library's packs are taken only while this processor has none, so packs already gathered
    // are not dropped.
    if (packsToo && packsTree.getNumChildren() == 0 && nodes.packs.isValid())
        packsTree = nodes.packs;
}

void InternalPlugin::refreshPresetList (bool quick)
{
    // A full refresh also starts the background rebuild. The searcher thread is excluded so that
    // it cannot restart itself, and nothing is started during shutdown.
    if (! quick && juce::Thread::getCurrentThread() != presetSearcher.get() && ! shuttingDown)
        presetSearcher->startRebuild();

    attachToLibrary (false);
    ensurePresetsFolder();

    std::unordered_set<std::string> known;

    // Names are compared in lower case, so "Lead.fx" adds nothing when "lead" is already listed.
    // The list only grows here; names whose files have gone are not taken out.
    for (const auto& name : presetNames)
        known.insert (name.toLowerCase().toStdString());

    SafeDirectory::forEachChild (getPresetFolder(), SafeDirectory::files, true, "*.fx", [&] (const juce::File& file)
    {
        const auto name = PresetFile::baseNameOf (file);

        if (name.isNotEmpty() && known.insert (name.toLowerCase().toStdString()).second)
            presetNames.add (name);

        return true;
    });

    presetNames.sort (true);
    sendChangeMessage();
}

// Rebuilds the index in three steps: copy the entries under the lock, read the preset files
// without it, then merge the result on the message thread. Slow file work therefore does not block
// users of the index.
void InternalPlugin::rebuildPresetIndex()
{
    auto* searcher = presetSearcher.get();
    const auto shouldStop = [searcher] { return searcher != nullptr && searcher->threadShouldExit(); };

    const auto nodes = libraryNodes ? libraryNodes (getName(), true) : LibraryNodes();
    // The lock must match the tree chosen on the next line when the library supplies both; without
    // a library the processor's own pair is used.
    auto* lock = nodes.lock != nullptr ? nodes.lock : &ownIndexLock;
    auto live = nodes.presets.isValid() ? nodes.presets : presetsTree;

    if (shouldStop())
        return;

    ensurePresetsFolder();

    // The snapshot: a copy of every entry, with the entries themselves to merge back into.
    juce::Array<juce::ValueTree> originals;
    juce::ValueTree snapshot ("presets");
    {
        const juce::ScopedLock sl (*lock);

        for (const auto& entry : live)
        {
            // Both lists are filled in the same order, so at this point original i and snapshot
            // child i describe the same preset.
            originals.add (entry);
            snapshot.appendChild (entry.createCopy(), nullptr);
        }
    }

    auto result = std::make_shared<PresetIndexRebuild::Result>();

    // A run that reports false is dropped whole, and the live index stays untouched.
    if (! PresetIndexRebuild::run (snapshot, getPresetFolder(), *result, shouldStop))
        return;

    juce::MessageManager::callAsync ([weak = juce::WeakReference<InternalPlugin> (this), lock, live, originals, snapshot, result]
    {
        // The processor may have been destroyed before this message arrives. It has to be checked
        // before the lock is taken, since that lock can be the processor's own member.
        auto* processor = weak.get();

        if (processor == nullptr || processor->shuttingDown)
            return;

        {
            const juce::ScopedLock sl (*lock);
            // The processor may still be using an older, detached index; its entries are carried
            // over first so that they are not lost when the handle is switched below.
            carryEntriesOver (processor->presetsTree, live);
            PresetIndexRebuild::merge (live, originals, snapshot, *result);
        }

        // A null pointer marks the use of the processor's own lock; any other value is the
        // library's.
        processor->indexLock = lock == &processor->ownIndexLock ? nullptr : lock;
        processor->refreshPresetNames (live);
    });
}

void InternalPlugin::refreshPresetNames (juce::ValueTree index)
{
    presetsTree = index;

    // The new index is taken in any case, but listeners are not notified once the searcher has
    // been told to stop.
    if (! presetSearcher->threadShouldExit())
        sendChangeMessage();
}

juce::ValueTree InternalPlugin::buildPackTreeFromFolders()
{
    // Comes before the lock is taken because attaching may change which lock guards the index.
    attachToLibrary (true);

    const juce::ScopedLock sl (getIndexLock());

    for (const auto& folder : SafeDirectory::findChildren (getPresetFolder(), SafeDirectory::folders, false))
    {
        const auto name = folder.getFileName();
        // The folder's name serves as the node's type, so an existing node for that folder is
        // reused.
        auto pack = packsTree.getOrCreateChildWithName (name, nullptr);
        pack.setProperty ("name", name, nullptr);
        auto presets = pack.getOrCreateChildWithName ("presets", nullptr);

        for (const auto& file : SafeDirectory::findChildren (folder, SafeDirectory::files, false, "*.fx"))
            presets.appendChild (juce::ValueTree ("preset").setProperty ("name", PresetFile::baseNameOf (file), nullptr), nullptr);
    }

    return packsTree;
}

juce::StringArray InternalPlugin::getPackNames()
{
    // A folder named "pack" is listed like any other: it may hold the user's presets.
    juce::StringArray names;

    for (const auto& folder : SafeDirectory::findChildren (getPresetFolder(), SafeDirectory::folders, false))
        names.add (folder.getFileName());

    {
        const juce::ScopedLock sl (getIndexLock());

        // Packs known only to the index are added to those found on disk; a name present in both
        // appears once.
        for (const auto& pack : packsTree)
            names.addIfNotAlreadyThere (pack.getProperty ("name").toString());
    }

    names.removeEmptyStrings();
    names.sortNatural();
    return names;
}

juce::StringArray InternalPlugin::getPresetNamesInPack (const juce::String& pack)
{
    auto folder = getPresetFolder();

    // An empty pack name means the preset folder itself, where only files lying directly in it are
    // listed, not those inside packs.
    if (pack.isNotEmpty())
        folder = PresetFile::childOf (folder, pack);

    juce::StringArray names;

    if (folder == juce::File() || ! folder.isDirectory())
        return names;

    for (const auto& file : SafeDirectory::findChildren (folder, SafeDirectory::files, false, "*.fx"))
        names.add (PresetFile::baseNameOf (file));

    names.sortNatural();
    return names;
}

//==============================================================================
InternalPlugin::PresetSearcher::PresetSearcher (InternalPlugin& owner)
    : juce::Thread ("Preset Searching"), processor (owner), shared (owner.shared)
{
}

InternalPlugin::PresetSearcher::~PresetSearcher()
{
    signalThreadShouldExit();

    // The thread works on the processor through a reference, so it must have ended before
    // destruction goes on. After one second the wait is repeated without a limit.
    if (! waitForThreadToExit (1000))
        waitForThreadToExit (-1);
}

void InternalPlugin::PresetSearcher::startRebuild()
{
    // Makes the running check and the start one step, so two callers cannot both start the thread.
    // A request during a running rebuild is dropped, not queued.
    const juce::ScopedLock sl (startLock);

    if (isThreadRunning() && mode == Mode::rebuild)
        return;

    mode = Mode::rebuild;

    if (! isThreadRunning())
        startThread (juce::Thread::Priority::background);
}

void InternalPlugin::PresetSearcher::run()
{
    processor.rebuildPresetIndex();
}
