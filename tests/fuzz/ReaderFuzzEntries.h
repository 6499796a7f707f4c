#pragma once

// Fuzz entries for the readers of files that come from outside, besides the state chunk and the
// user file: a preset file, the known-plug-in list, the settings file, a MIDI map and a content
// pack. Each writes the input where the program would find it and reads it the program's way.
// Every entry returns whether the reader kept its promises; none may crash or hang on any input.

#include "StateChunkFuzzEntry.h"

#include "core/ContentPack.h"
#include "core/MySharedData.h"
#include "core/SafeDirectory.h"
#include "core/processor/PresetIndexRebuild.h"
#include "params/MidiParam.h"

namespace fervor::fuzz
{
/** One shared data object for the whole run, so each input costs only its own reader. Like the
    framework, it is never destroyed (see initialiseFrameworkOnce). */
inline const std::shared_ptr<MySharedData>& persistentSharedData()
{
    initialiseFrameworkOnce();
    static const auto* shared = new std::shared_ptr<MySharedData> (getSharedData());
    return *shared;
}

inline bool writeInput (const juce::File& file, const uint8_t* data, size_t size)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    return size == 0 ? file.create().wasOk() : file.replaceWithData (data, size);
}

/** Removes what a reader kept aside next to a file ("<name>.corrupt", "<name>(2).corrupt", ...). */
inline void removeKeptAside (const juce::File& file)
{
    for (const auto& f : SafeDirectory::findChildren (file.getParentDirectory(), SafeDirectory::files, false,
                                                      file.getFileName() + "*.corrupt"))
        f.deleteFile();
}
} // namespace fervor::fuzz

/** A preset file found by name and loaded into the processor, whose state thread then finishes;
    the same file imported into the preset index, then read by an index rebuild. */
inline bool fuzzPresetFile (const uint8_t* data, size_t size)
{
    auto& processor = fervor::fuzz::stateChunkFuzzProcessor();
    const auto folder = processor.getPresetFolder();
    const auto file = folder.getChildFile ("Fuzz.fx");

    if (! fervor::fuzz::writeInput (file, data, size))
        return false;

    // Every input is a new request: neither the name asked for last nor the current one.
    processor.setPendingPresetName ({});
    processor.resetPresetInfo();
    processor.loadPresetByName ("Fuzz");
    const bool settled = fervor::fuzz::runMessagesUntil ([&] { return ! processor.isBusy(); })
                         && processor.waitForStateThread (5000);

    const auto stray = folder.getChildFile ("Fuzz Import.fx");

    if (! fervor::fuzz::writeInput (stray, data, size))
        return false;

    processor.importPresetFile (stray);

    PresetIndexRebuild::Result result;
    PresetIndexRebuild::run (processor.presetsTree.createCopy(), folder, result, [] { return false; });

    folder.deleteRecursively();
    return settled;
}

/** The known-plug-in list read at start: afterwards the list holds at least the built-in effects. */
inline bool fuzzPluginList (const uint8_t* data, size_t size)
{
    fervor::fuzz::initialiseFrameworkOnce();
    const auto& shared = fervor::fuzz::persistentSharedData();
    const auto file = MySharedData::getPluginListFile();

    if (! fervor::fuzz::writeInput (file, data, size))
        return false;

    shared->knownPluginList.clear();
    shared->loadPluginList();
    fervor::fuzz::removeKeptAside (file);
    return shared->knownPluginList.getNumTypes() >= 20;
}

/** The settings file opened as a new shared data object opens it, changed and saved as the
    program saves it, and opened again: it opens with its addresses set, the save works, and the
    file the save wrote reads back whole with every value the first one held. */
inline bool fuzzSettingsFile (const uint8_t* data, size_t size)
{
    fervor::fuzz::initialiseFrameworkOnce();
    const auto file = MySharedData::getSettingsFile();

    if (! fervor::fuzz::writeInput (file, data, size))
        return false;

    auto settings = MySharedData::openSettingsFile();
    bool kept = settings != nullptr && settings->containsKey ("apiBaseAddress");

    if (kept)
    {
        settings->setValue ("fuzzSaved", juce::String ((int) size));
        kept = settings->saveChanges();
        const auto values = settings->getAllProperties();
        settings.reset();

        const auto reread = SettingsFile::read (file);
        kept = kept && reread.complete && reread.values == values;
    }

    settings.reset();
    fervor::fuzz::removeKeptAside (file);
    return kept;
}

/** A per-processor settings file ("Midi Maps") read and handed to a parameter, as at start. */
inline bool fuzzMidiMap (const uint8_t* data, size_t size)
{
    const auto& shared = fervor::fuzz::persistentSharedData();
    const auto file = midiMapsFolder.getChildFile ("Fuzz");

    if (! fervor::fuzz::writeInput (file, data, size))
        return false;

    const auto tree = shared->loadMidiMapFile ("Fuzz");

    if (tree.isValid())
    {
        MidiParam gain ("Gain", { 0.0f, 10.0f });
        gain.loadFromTree (tree);

        if (! std::isfinite (gain.getPlainValue()))
            return false;
    }

    file.deleteFile();
    return true;
}

/** A content pack installed into a scratch data root: nothing lands outside its content folders. */
inline bool fuzzContentPack (const uint8_t* data, size_t size)
{
    fervor::fuzz::initialiseFrameworkOnce();
    const auto root = fervor::fuzz::fuzzScratchFolder().getChildFile ("root");
    root.deleteRecursively();
    const auto archive = root.getChildFile ("pack.zip");

    if (! fervor::fuzz::writeInput (archive, data, size))
        return false;

    ContentPack::install (archive, root);
    archive.deleteFile();

    bool contained = ! SafeDirectory::hasAnyEntry (root.getParentDirectory().getChildFile ("escape"));

    for (const auto& child : SafeDirectory::findChildren (root, SafeDirectory::filesAndFolders, false))
        contained = contained && (child.getFileName() == "Presets" || child.getFileName() == "SampleBanks");

    // Everything inside carries a name that is valid text: a scan that skips nothing sees it all.
    contained = contained && SafeDirectory::hasAnyEntry (root) == ! SafeDirectory::findChildren (root, SafeDirectory::filesAndFolders, false).isEmpty();
    root.deleteRecursively();
    return contained;
}
