// Preset files of a processor: saving, finding, reading, loading, importing and downloading
// "<name>.fx" files, and stepping through the preset list. The file format is PresetFile's.

#include "core/processor/InternalPlugin.h"

#include "core/MySharedData.h"
#include "core/SafeDirectory.h"
#include "core/SharedConstants.h"
#include "core/processor/InternalPluginThreads.h"
#include "core/processor/PresetFile.h"

namespace
{
// Guards the name below. It is a spin lock, so it is held only to compare or copy the string,
// never across a download call.
juce::SpinLock lastRequestedLock;
juce::String lastRequestedPresetName;   // one per process: the name last asked of the store

/** The file of the name in each folder below root (root included), following the folder tree. */
juce::Array<juce::File> filesNamed (const juce::File& root, const juce::String& fileName)
{
    juce::Array<juce::File> found;

    const auto look = [&] (const juce::File& folder)
    {
        const auto candidate = folder.getChildFile (fileName);

        if (candidate.existsAsFile())
            found.add (candidate);

        return true;
    };

    // The walk below visits only what lies under root, so root itself is looked at first.
    look (root);
    SafeDirectory::forEachChild (root, SafeDirectory::folders, true, "*", look);
    return found;
}

void logPresetProblem (const juce::String& processorName, const juce::String& what, const juce::File& file)
{
    juce::Logger::writeToLog (processorName + ": " + what + ": " + file.getFullPathName());
}
} // namespace

juce::String InternalPlugin::getPendingPresetName() const
{
    // The string is copied while the lock is held, because another thread may replace it at any
    // moment.
    const juce::SpinLock::ScopedLockType sl (pendingNameLock);
    return pendingPresetName;
}

void InternalPlugin::setPendingPresetName (const juce::String& name)
{
    const juce::SpinLock::ScopedLockType sl (pendingNameLock);
    pendingPresetName = name;
}

juce::String InternalPlugin::getLastRequestedPresetName()
{
    const juce::SpinLock::ScopedLockType sl (lastRequestedLock);
    return lastRequestedPresetName;
}

void InternalPlugin::setLastRequestedPresetName (const juce::String& name)
{
    const juce::SpinLock::ScopedLockType sl (lastRequestedLock);
    lastRequestedPresetName = name;
}

juce::File InternalPlugin::getPresetFolder() const
{
    // The processor's name is turned into a legal file name first, so characters a file system
    // refuses cannot break the path.
    return presetsFolder.getChildFile (juce::File::createLegalFileName (getName()));
}

//==============================================================================
void InternalPlugin::savePresetFile()
{
    const bool onStateThread = juce::Thread::getCurrentThread() == stateThread.get();

    // While a state is being applied, other threads may not save, as they could store a
    // half-applied state. The state thread itself is let through.
    if (! onStateThread && isLoading() && stateThread->getJobKind() == PlugLoadSave::applyStateJob)
        return;

    // Held to the end of the method, so the state that is captured, the file written and the old
    // files removed belong to one save.
    const juce::ScopedLock sl (stateLock);

    auto meta = getPresetInfo();
    meta.setProperty ("product_name", getName(), nullptr);
    meta.setProperty ("product_version", PresetFile::versionText(), nullptr);

    juce::MemoryBlock chunk;
    getStateInformation (chunk);
    const auto hex = PresetFile::toHexState (chunk.getData(), chunk.getSize());

    if (hex.isEmpty())
        return;

    auto name = meta.getProperty ("name").toString();

    // "name" wins; "preset_name" is used only when it is empty. If neither gives a legal file
    // name, nothing is written.
    if (name.isEmpty())
        name = meta.getProperty ("preset_name").toString();

    const auto fileName = PresetFile::legalName (name);

    if (fileName.isEmpty())
        return;

    const auto preset = PresetFile::makePresetTree (meta, hex, fileName);

    // Ordinary users always save into "User", whatever pack the preset names. Privileged users
    // keep the preset's own pack, with "Core" when it is missing or has no legal form.
    juce::String pack = "User";

    if (shared->isPrivilegedUser())
    {
        pack = PresetFile::legalName (preset.getProperty ("pack", "Core").toString());

        if (pack.isEmpty())
            pack = "Core";
    }

    const auto folder = getPresetFolder();
    const auto packFolder = PresetFile::childOf (folder, pack);

    if (packFolder == juce::File())
        return;

    // This path also decides which files survive the clean-up after writing. Other files of the
    // same name go if they lie directly in the preset folder or in a folder not called like the
    // pack: saving "User/Lead.fx" removes "Core/Lead.fx".
    const auto target = packFolder.getChildFile (fileName + PresetFile::extension);

    if (! PresetFile::write (preset, target))
    {
        logPresetProblem (getName(), "preset could not be written", target);
        return;
    }

    // Only once the new file is whole do the other files of the name go.
    for (const auto& other : filesNamed (folder, target.getFileName()))
        if (other != target && (other.getParentDirectory() == folder || other.getParentDirectory().getFileName() != pack))
            other.deleteFile();

    sendChangeMessage();
}

// Looking a preset up can change the disk: when several files carry the name, the newest is
// returned and the others are deleted. An empty File means that the name has no legal form or that
// no file was found.
juce::File InternalPlugin::findPresetFile (const juce::String& name)
{
    const auto fileName = PresetFile::legalName (name);

    if (fileName.isEmpty())
        return {};

    const auto files = filesNamed (getPresetFolder(), fileName + PresetFile::extension);

    if (files.isEmpty())
        return {};

    if (files.size() == 1)
        return files.getFirst();

    auto newest = files.getFirst();
    auto newestTime = newest.getLastModificationTime().toMilliseconds();

    for (const auto& file : files)
    {
        const auto time = file.getLastModificationTime().toMilliseconds();

        // The strict comparison keeps the earlier file in the list when two have the same time, so
        // exactly one file survives.
        if (time > newestTime)
        {
            newest = file;
            newestTime = time;
        }
    }

    for (const auto& file : files)
        if (file != newest)
            file.deleteFile();

    return newest;
}

juce::ValueTree InternalPlugin::readPresetXml (const juce::File& file)
{
    const auto contents = PresetFile::read (file);

    // Only content that is clearly no preset leads to deletion. A file that merely could not be
    // read stays on disk, and callers must test the returned tree for validity.
    if (contents.outcome == PresetFile::Outcome::notXml || contents.outcome == PresetFile::Outcome::noAttributes)
    {
        logPresetProblem (getName(), "not a preset file (" + contents.error + "), deleted", file);
        file.deleteFile();
    }

    return contents.tree;
}

// Loads a preset from its file, or asks for a download when there is none and leaves the load to
// installDownloadedPreset. A name that is already current or pending is ignored, but duplicates on
// disk have been cleaned up by then.
void InternalPlugin::loadPresetByName (const juce::String& name)
{
    const auto file = findPresetFile (name);

    if (name == getPendingPresetName() || name == getCurrentPresetName())
        return;

    // Set before any download starts, because installDownloadedPreset compares the finished file's
    // name with it to decide whether to load the preset.
    setPendingPresetName (name);

    const auto path = file.getFullPathName();

    // Without a local file, any running download ends the call; with one, only a download of that
    // very path does.
    if (path.isEmpty() ? webClient.isDownloading() : webClient.isDownloading (path))
        return;

    if (path.isEmpty() || ! file.existsAsFile())
    {
        downloadPreset (name);
        return;
    }

    setMetaTree (getPresetEntry (name));

    {
        const juce::ScopedLock sl (stateTreeLock);
        stateTree = juce::ValueTree ("state");
    }

    auto preset = readPresetXml (file);

    if (! preset.isValid())
        return;

    // A file without a version counts as -1, which puts it below any real version in the tests
    // that follow.
    const auto version = preset.hasProperty ("product_version") ? (float) preset.getProperty ("product_version") : -1.0f;

    // The margin of 0.1 tolerates small version steps: a 1.0 preset in a 1.2 product asks for a
    // refresh (1.1 < 1.2), a 1.2 preset in a 1.25 product does not.
    if (version == -1.0f || (double) version + 0.1 < (double) productVersion)
        requestPresetRefresh (false);

    const auto indexedVersion = (float) getPresetInfo().getProperty ("product_version", 0.0f);

    // A newer version in the index starts a download, yet loading goes on with the file at hand.
    // The test against 0 matters for files without a version: an absent index version reads as 0,
    // which is greater than -1.
    if (indexedVersion > version && indexedVersion != 0.0f)
        downloadPreset (name);

    const auto state = PresetFile::fromHexState (preset.getProperty ("state").toString());

    if (state.isEmpty())
    {
        logPresetProblem (getName(), "preset file holds no state, deleted", file);
        file.deleteFile();
        return;
    }

    // The meta tree is the index entry already: the state's own description must not replace it.
    loadingPresetFile = true;
    const bool accepted = setStateFromData (state.getData(), (int) state.getSize(), false);
    // Cleared before the result is tested, so a refused state cannot leave the flag set.
    loadingPresetFile = false;

    if (! accepted)
        return;

    // The state has been handed over by now; without this the preset info would carry the whole
    // hex text along.
    preset.removeProperty ("state", nullptr);
    setPresetInfo (preset);

    updateHostDisplay (ChangeDetails().withProgramChanged (true));
    sendChangeMessage();
}

void InternalPlugin::importPresetFile (const juce::File& file)
{
    // Done before the index is touched, so that the entry changed below belongs to the library's
    // index when there is one.
    attachToLibrary (false);
    const auto contents = PresetFile::read (file);

    if (contents.outcome == PresetFile::Outcome::unreadable || contents.outcome == PresetFile::Outcome::noAttributes)
        return;

    const auto base = PresetFile::baseNameOf (file);

    if (contents.outcome == PresetFile::Outcome::notXml)
    {
        {
            const juce::ScopedLock sl (getIndexLock());

            // Counts down because removing a child shifts those after it; counting up would skip
            // the next entry.
            for (int i = presetsTree.getNumChildren(); --i >= 0;)
                if (presetsTree.getChild (i).getProperty ("name").toString() == base)
                    presetsTree.removeChild (i, nullptr);
        }

        logPresetProblem (getName(), "not a preset file, deleted", file);
        file.deleteFile();
        return;
    }

    const auto& tree = contents.tree;
    auto name = tree.getProperty ("name").toString();

    if (name.isEmpty())
        name = base;

    auto entry = getPresetEntry (name);

    {
        const juce::ScopedLock sl (getIndexLock());
        // A ValueTree is a handle to a shared node, so this replaces the properties and children
        // of the node getPresetEntry returned, not of a private copy.
        entry.copyPropertiesAndChildrenFrom (tree, nullptr);
    }

    const auto folder = getPresetFolder();

    // Only a file lying directly in the preset folder is sorted into its pack: "Lead.fx" with pack
    // "Bass" becomes "Bass/Lead.fx". Files elsewhere stay where they are, as does this one if the
    // pack folder cannot be made.
    if (file.getParentDirectory() == folder)
    {
        auto pack = PresetFile::legalName (tree.getProperty ("pack").toString());

        if (pack.isEmpty())
            pack = "User";

        const auto packFolder = PresetFile::childOf (folder, pack);

        if (packFolder != juce::File() && packFolder.createDirectory())
            file.moveFileTo (packFolder.getChildFile (file.getFileName()));
    }

    refreshPresetList (false);
}

void InternalPlugin::adoptPresetIfPresent (const juce::String& name)
{
    const auto file = findPresetFile (name);

    if (! file.existsAsFile())
        return;

    importPresetFile (file);
    sendChangeMessage();
}

void InternalPlugin::downloadPreset (const juce::String& name)
{
    {
        const juce::SpinLock::ScopedLockType sl (lastRequestedLock);

        // Test and assignment share one lock, so two threads cannot both request the same name.
        // Only the latest name is remembered, for all processors together: A, A, B, A makes three
        // requests.
        if (name == lastRequestedPresetName)
            return;

        lastRequestedPresetName = name;
    }

    webClient.downloadPresetForPlugin (name, *this);
}

void InternalPlugin::installDownloadedPreset (const juce::File& downloaded)
{
    const auto name = PresetFile::baseNameOf (downloaded);

    // A missing file is not treated as a bad download; the steps below then work with whatever
    // file of that name the preset folder holds.
    if (downloaded.existsAsFile())
    {
        // A download that is no preset (an error page, a cut-off file) never replaces one.
        const auto contents = PresetFile::read (downloaded);

        if (contents.outcome != PresetFile::Outcome::preset
            || PresetFile::fromHexState (contents.tree.getProperty ("state").toString()).isEmpty())
        {
            logPresetProblem (getName(), "downloaded file is no preset, deleted", downloaded);
            downloaded.deleteFile();

            // Without this, loadPresetByName would take the name for a load still under way and
            // ignore later calls for it.
            if (getPendingPresetName() == name)
                setPendingPresetName ({});

            return;
        }
    }

    findPresetFile (name);
    adoptPresetIfPresent (name);

    if (getPendingPresetName() == name)
    {
        // Must come before loadPresetByName, which returns at once for a name equal to the pending
        // one.
        setPendingPresetName ({});

        // Loading only when a file exists keeps a failed download from leading straight to another
        // request.
        if (findPresetFile (name) != juce::File())
            loadPresetByName (name);
    }
}

//==============================================================================
void InternalPlugin::loadNextPreset()
{
    const auto n = presetNames.size();

    if (n == 0)
        return;

    // The search ignores case and gives -1 for an unlisted name, so the next index is then 0, the
    // first preset. With five presets, index 4 wraps to (4 + 1) % 5 = 0.
    const auto i = presetNames.indexOf (getCurrentPresetName(), true);
    loadPresetByName (presetNames[(i + 1) % n]);
}

void InternalPlugin::loadPreviousPreset()
{
    const auto n = presetNames.size();

    if (n == 0)
        return;

    const auto i = presetNames.indexOf (getCurrentPresetName(), true);
    // Adding n first avoids a negative remainder at the start of the list: with five presets,
    // index 0 gives (5 + 0 - 1) % 5 = 4, the last one.
    loadPresetByName (presetNames[(n + i - 1) % n]);
}

void InternalPlugin::loadPresetAt (int index)
{
    // StringArray gives an empty string for an index out of range. With no load pending, that
    // equals the empty pending name and loadPresetByName returns without doing anything.
    loadPresetByName (presetNames[index]);
}
