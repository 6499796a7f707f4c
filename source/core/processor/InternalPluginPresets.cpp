// The preset information a processor carries (meta tree, preset index entries, asset) and the
// preset operations the audio road and the preset library call: load by name, step forwards and
// backwards through the sorted preset names. The preset library builds its browser on these.

#include "core/processor/InternalPlugin.h"

#include "core/InternalPluginChunkReader.h"
#include "core/SafeDirectory.h"
#include "core/processor/InternalPluginThreads.h"
#include "core/SharedConstants.h"
#include "online/LinkToLocalFile.h"

namespace
{
const juce::Identifier assetId ("asset");
constexpr juce::int64 maxPresetFileBytes = 32 * 1024 * 1024;
}

juce::String InternalPlugin::getCurrentPresetName() const
{
    // The preset information is written on state threads and the message thread: read under its lock.
    const juce::ScopedLock sl (stateTreeLock);

    for (auto* key : { "name", "preset_name", "presetName" })
        if (metaTree.hasProperty (key))
            return metaTree.getProperty (key).toString();

    return {};
}

void InternalPlugin::refreshPresetNameFlag()
{
    hasPresetName.store (getCurrentPresetName().isNotEmpty());
}

void InternalPlugin::setPresetOwned (bool owned)
{
    const juce::ScopedLock sl (stateTreeLock);

    if (! metaTree.hasProperty ("owned") || (bool) metaTree.getProperty ("owned") != owned)
        metaTree.setProperty ("owned", owned, nullptr);
}

void InternalPlugin::setAssetOwned (bool owned)
{
    auto asset = getAssetTree();

    if (! asset.hasProperty ("owned") || (bool) asset.getProperty ("owned") != owned)
        asset.setProperty ("owned", owned, nullptr);
}

juce::ValueTree InternalPlugin::getAssetTree()
{
    return metaTree.getOrCreateChildWithName (assetId, nullptr);
}

juce::ValueTree InternalPlugin::getPresetEntry (const juce::String& requestedName)
{
    auto name = requestedName;
    const auto current = getCurrentPresetName();

    if (name != current && name.equalsIgnoreCase (current))
        name = current;

    for (auto child : presetsTree)
        if (child.getProperty ("name").toString() == name)
            return child;

    juce::ValueTree entry ("Preset");
    entry.setProperty ("name", name, nullptr);
    presetsTree.appendChild (entry, nullptr);
    return entry;
}

juce::ValueTree InternalPlugin::getPresetAssetTree (const juce::String& name)
{
    return getPresetEntry (name).getOrCreateChildWithName (assetId, nullptr);
}

void InternalPlugin::resetPresetInfo()
{
    metaTree = juce::ValueTree ("meta");
    dirtyFlag.store (true);   // a meta tree without the flag counts as dirty
    refreshPresetNameFlag();

    const juce::ScopedLock sl (stateTreeLock);
    stateTree = juce::ValueTree ("state");
}

void InternalPlugin::setPresetInfo (juce::ValueTree info)
{
    if (! info.isValid())
        return;

    // Merged whether or not a job holds the lock: the information must not be lost.
    const juce::ScopedTryLock tryLock (stateLock);

    for (int i = 0; i < info.getNumProperties(); ++i)
    {
        const auto key = info.getPropertyName (i);

        if (key.toString() == "state" || key.toString() == "dirty")
            continue;

        metaTree.setProperty (key, info.getProperty (key), nullptr);
    }

    const auto asset = info.getChildWithName (assetId);

    if (asset.isValid())
    {
        auto existing = metaTree.getChildWithName (assetId);

        if (existing.isValid())
            metaTree.removeChild (existing, nullptr);

        metaTree.appendChild (asset.createCopy(), nullptr);
    }

    refreshPresetNameFlag();
}

juce::URL InternalPlugin::getAssetLink()
{
    // Read only: asking for the link never adds an asset to the preset information.
    const auto asset = metaTree.getChildWithName (assetId);

    for (const auto* key : { "download_link", "audio_link", "preview_link" })
        if (asset.hasProperty (key))
            return juce::URL (asset.getProperty (key).toString());

    return {};
}

juce::File InternalPlugin::getAssetLocalFile()
{
    const auto link = getAssetLink();
    return link.isEmpty() ? juce::File() : linkToLocalFile (link);
}

void InternalPlugin::applyAssetInfo (juce::ValueTree asset)
{
    if (! asset.isValid())
        return;

    auto target = getAssetTree();

    for (int i = 0; i < asset.getNumProperties(); ++i)
    {
        const auto key = asset.getPropertyName (i);
        target.setProperty (key, asset.getProperty (key), nullptr);
    }
}

void InternalPlugin::requestPresetRefresh (bool force)
{
    ++presetRefreshRequests;
    webClient.getPresetByName (getName(), getCurrentPresetName(), force);
}

//==============================================================================
juce::File InternalPlugin::getPresetFolder() const
{
    return presetsFolder.getChildFile (juce::File::createLegalFileName (getName()));
}

bool InternalPlugin::loadPresetByName (const juce::String& name)
{
    if (name.isEmpty())
        return false;

    const auto wanted = juce::File::createLegalFileName (name) + ".fx";
    juce::File found;

    SafeDirectory::forEachChild (getPresetFolder(), SafeDirectory::files, true, "*.fx", [&] (const juce::File& file)
    {
        if (file.getFileName() != wanted)
            return true;

        found = file;
        return false;
    });

    if (! found.existsAsFile())
    {
        juce::Logger::writeToLog (getName() + ": preset not found: " + name);
        return false;
    }

    juce::String error;
    const auto xml = StateChunkReader::readXmlFile (found, error, maxPresetFileBytes);

    if (xml == nullptr || ! xml->hasTagName ("Preset"))
    {
        juce::Logger::writeToLog (getName() + ": preset file cannot be read (" + (xml == nullptr ? error : "not a preset")
                                  + "): " + found.getFullPathName());
        return false;
    }

    const auto preset = juce::ValueTree::fromXml (*xml);
    juce::MemoryBlock state;
    state.loadFromHexString (preset.getProperty ("state").toString());

    if (! setStateFromData (state.getData(), (int) state.getSize(), false))
        return false;

    setPresetInfo (preset);
    return true;
}

void InternalPlugin::loadNextPreset()
{
    if (presetNames.isEmpty())
        return;

    const auto index = presetNames.indexOf (getCurrentPresetName());
    loadPresetByName (presetNames[(index + 1) % presetNames.size()]);
}

void InternalPlugin::loadPreviousPreset()
{
    if (presetNames.isEmpty())
        return;

    const auto index = presetNames.indexOf (getCurrentPresetName());
    const auto size = presetNames.size();
    loadPresetByName (presetNames[index < 0 ? size - 1 : (index - 1 + size) % size]);
}

//==============================================================================
InternalPlugin::PresetSearcher::PresetSearcher (InternalPlugin& owner)
    : juce::Thread ("Preset Searching"), processor (owner)
{
}

InternalPlugin::PresetSearcher::~PresetSearcher()
{
    signalThreadShouldExit();

    if (! waitForThreadToExit (3000))
        waitForThreadToExit (-1);
}

void InternalPlugin::PresetSearcher::run()
{
    juce::StringArray names;

    const bool finished = SafeDirectory::forEachChild (processor.getPresetFolder(), SafeDirectory::files, true, "*.fx",
                                                       [&] (const juce::File& file)
    {
        names.addIfNotAlreadyThere (file.getFileNameWithoutExtension());
        return ! threadShouldExit();
    });

    if (! finished)
        return;

    names.sort (true);

    juce::MessageManager::callAsync ([weak = juce::WeakReference<InternalPlugin> (&processor), names]
    {
        if (auto* p = weak.get())
        {
            p->indexPresetNames = names;
            p->presetNames = names;
            p->sendChangeMessage();
        }
    });
}
