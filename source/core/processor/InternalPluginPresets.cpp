// The preset information a processor carries (meta tree, index entries, asset) and the store
// bookkeeping of presets and assets: merging preset trees into the index, asking the store about
// the current preset and its asset, recording purchases.

#include "core/processor/InternalPlugin.h"

#include "core/MySharedData.h"
#include "core/SharedConstants.h"
#include "core/processor/PresetFile.h"
#include "online/LinkToLocalFile.h"

namespace
{
const juce::Identifier assetId ("asset");

/** Keys an index entry never keeps: older names of the group and store fields of other products. */
const char* const droppedEntryKeys[] = { "presetGroup", "preset_group", "group", "userEmail", "pluginVersion",
                                         "cobblewik_asset_id", "cobblewick_producer_name" };

int intOf (const juce::ValueTree& tree, const char* key)
{
    return tree.hasProperty (key) ? (int) tree.getProperty (key) : -1;
}

float versionOf (const juce::ValueTree& tree)
{
    return tree.hasProperty ("product_version") ? (float) tree.getProperty ("product_version") : 0.0f;
}
} // namespace

juce::String InternalPlugin::getCurrentPresetName() const
{
    // The preset information is written on state threads and the message thread: read under its lock.
    const juce::ScopedLock sl (stateTreeLock);

    for (auto* key : { "name", "preset_name", "presetName" })
        if (metaTree.hasProperty (key))
            return metaTree.getProperty (key).toString();

    return {};
}

juce::ValueTree InternalPlugin::getPresetInfo() const
{
    const juce::ScopedLock sl (stateTreeLock);
    return metaTree;
}

void InternalPlugin::setMetaTree (const juce::ValueTree& tree)
{
    {
        // Assignment keeps this processor listening to whichever tree the member holds.
        const juce::ScopedLock sl (stateTreeLock);
        metaTree = tree;
    }

    refreshPresetNameFlag();
}

void InternalPlugin::refreshPresetNameFlag()
{
    hasPresetName.store (getCurrentPresetName().isNotEmpty());
}

void InternalPlugin::setPresetOwned (bool owned)
{
    auto meta = getPresetInfo();

    if ((bool) meta.getProperty ("owned", false) != owned)
        meta.setProperty ("owned", owned, nullptr);
}

void InternalPlugin::setAssetOwned (bool owned)
{
    auto asset = getAssetTree();

    if (asset.isValid() && (bool) asset.getProperty ("owned", false) != owned)
        asset.setProperty ("owned", owned, nullptr);
}

juce::ValueTree InternalPlugin::getAssetTree()
{
    return getPresetInfo().getChildWithName (assetId);
}

juce::ValueTree InternalPlugin::getPresetEntry (const juce::String& requestedName)
{
    auto name = requestedName;
    const auto current = getCurrentPresetName();

    if (name != current && name.equalsIgnoreCase (current))
        name = current;

    const juce::ScopedLock sl (getIndexLock());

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
    auto entry = getPresetEntry (name);
    const juce::ScopedLock sl (getIndexLock());
    return entry.getOrCreateChildWithName (assetId, nullptr);
}

void InternalPlugin::resetPresetInfo()
{
    setMetaTree (juce::ValueTree ("meta"));
    dirtyFlag.store (true);   // a meta tree without the flag counts as dirty

    const juce::ScopedLock sl (stateTreeLock);
    stateTree = juce::ValueTree ("state");
}

void InternalPlugin::takeStateDescription (const juce::ValueTree& state)
{
    juce::ValueTree meta ("meta");

    for (int i = 0; i < state.getNumProperties(); ++i)
    {
        const auto key = state.getPropertyName (i);

        if (key.toString() != "state" && key.toString() != "dirty")
            meta.setProperty (key, state.getProperty (key), nullptr);
    }

    const auto asset = state.getChildWithName (assetId);

    if (asset.isValid())
        meta.appendChild (asset.createCopy(), nullptr);

    setMetaTree (meta);
}

//==============================================================================
void InternalPlugin::setPresetInfo (juce::ValueTree preset)
{
    // Never waits: while a load or save job holds the lock the merge is skipped.
    const juce::ScopedTryLock tryLock (stateLock);

    if (! tryLock.isLocked() || ! preset.isValid())
        return;

    const auto name = preset.getProperty ("name").toString();

    if (name.isEmpty() || preset.getProperty ("product_name").toString() != getName() || ! preset.hasProperty ("id"))
        return;

    auto entry = getPresetEntry (name);

    if (entry == preset)
        return;

    const auto entryId = intOf (entry, "id");
    const auto presetId = intOf (preset, "id");

    if (entryId == -1 || entryId == presetId)
    {
        if (preset.getType().toString().equalsIgnoreCase ("asset"))
            return;

        const auto entryVersion = versionOf (entry);
        const auto presetVersion = versionOf (preset);

        if (entryVersion > presetVersion && entryVersion > 1.0f)
            return;

        if (presetVersion > entryVersion && entryVersion > 1.0f)
        {
            // The stored file is older than the store's: fetch the new one. The old file stays
            // until the new one has arrived (the download replaces it).
            downloadPreset (entry.getProperty ("name").toString());
        }

        {
            const juce::ScopedLock sl (getIndexLock());

            for (int i = 0; i < preset.getNumProperties(); ++i)
            {
                const auto key = preset.getPropertyName (i);
                const auto text = key.toString();
                const auto& value = preset.getProperty (key);

                if (text.equalsIgnoreCase ("state") || text.equalsIgnoreCase ("dirty"))
                    continue;

                if ((text.equalsIgnoreCase ("name") || text.equalsIgnoreCase ("preset_name")) && value.toString().isEmpty())
                    continue;

                if (text.equalsIgnoreCase ("id"))
                {
                    if (! entry.hasProperty (key))
                        entry.setProperty (key, value, nullptr);

                    continue;
                }

                if (text.equalsIgnoreCase ("owned"))
                {
                    if (! (bool) entry.getProperty (key, false) && (bool) value)
                        entry.setProperty (key, true, nullptr);

                    continue;
                }

                if (text == "download_link" && value.toString().endsWith ("fx"))
                    continue;

                if (entry.getProperty (key).toString() != value.toString())
                    entry.setProperty (key, value, nullptr);
            }

            for (const auto* key : droppedEntryKeys)
                entry.removeProperty (key, nullptr);
        }

        refreshPresetNameFlag();
        sendChangeMessage();
        return;
    }

    // Another store preset of the same name and pack: the entry becomes that preset.
    if (entry.getProperty ("name").toString() == name
        && entry.getProperty ("pack").toString().equalsIgnoreCase (preset.getProperty ("pack").toString()))
    {
        const juce::ScopedLock sl (getIndexLock());
        entry.copyPropertiesAndChildrenFrom (preset, nullptr);
    }
}

void InternalPlugin::requestPresetRefresh (bool synchronous)
{
    const auto meta = getPresetInfo();

    if (! topLevel || ! meta.isValid())
        return;

    auto name = meta.getProperty ("name").toString();

    if (name.isEmpty())
        name = meta.getProperty ("preset_name").toString();

    if (name.isEmpty())
        return;

    ++presetRefreshRequests;
    webClient.getPresetByName (getName(), name, synchronous);
}

//==============================================================================
int InternalPlugin::getAssetId()
{
    return intOf (getAssetTree(), "id");
}

juce::URL InternalPlugin::getAssetLink()
{
    // Read only: asking for the link never adds an asset to the preset information.
    const auto asset = getAssetTree();
    juce::String link;

    for (const auto* key : { "download_link", "audio_link", "preview_link" })
    {
        if (asset.hasProperty (key))
        {
            link = asset.getProperty (key).toString();
            break;
        }
    }

    if (link.contains ("audio-market"))
        requestAssetInfo (false);

    return link.isEmpty() ? juce::URL() : juce::URL (link);
}

juce::File InternalPlugin::getAssetLocalFile()
{
    const auto link = getAssetLink();
    return link.isEmpty() ? juce::File() : linkToLocalFile (link);
}

void InternalPlugin::requestAssetInfo (bool synchronous)
{
    const auto meta = getPresetInfo();

    if (! meta.isValid())
        return;

    const auto id = getAssetId();

    if (id != -1 && synchronous)
    {
        getAssetTree().removeAllProperties (nullptr);
        webClient.getAudioOwnership (id, true);

        ApiResponse newest;
        {
            const juce::ScopedLock sl (webClient.getResponseLock());
            const auto count = webClient.getNumResponses();

            if (count > 0)
                newest = webClient.getResponseUnlocked (count - 1);
        }

        if (intOf (newest.tree, "id") == id)
            applyAssetInfo (newest.tree);

        return;
    }

    if (id != -1)
    {
        // Queued: the asset keeps what it has until the reply arrives; each asset is asked about
        // once, so reading its link again (also while the reply is applied) asks nothing more.
        if (assetInfoAskedFor.exchange (id) != id)
            webClient.getAudioOwnership (id, false);

        return;
    }

    if (meta.hasProperty ("SampleBankName"))
        applyAssetInfo (webClient.getAudioInfoByFileName (meta.getProperty ("SampleBankName").toString() + "_sample.flac", {}));
}

void InternalPlugin::applyAssetInfo (juce::ValueTree reply)
{
    if (! reply.isValid() || ! reply.hasProperty ("id"))
        return;

    const auto replyId = intOf (reply, "id");
    const auto currentId = getAssetId();

    if (replyId == -1 || (currentId != -1 && currentId != replyId))
        return;

    // This reply answers any queued question about the asset.
    assetInfoAskedFor = replyId;

    auto meta = getPresetInfo();
    auto asset = meta.getOrCreateChildWithName (assetId, nullptr);

    for (int i = 0; i < reply.getNumProperties(); ++i)
    {
        const auto key = reply.getPropertyName (i);

        if (key.toString().equalsIgnoreCase ("owned"))
        {
            // Ownership is only ever granted here, never withdrawn by a reply.
            if ((bool) reply.getProperty (key))
                asset.setProperty ("owned", true, nullptr);

            continue;
        }

        asset.setProperty (key, reply.getProperty (key), nullptr);
    }

    const auto local = getAssetLocalFile();

    if (! local.existsAsFile())
        webClient.downloadToCache (getAssetLink());

    sendChangeMessage();
}
