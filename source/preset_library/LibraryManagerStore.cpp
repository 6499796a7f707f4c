// The content library's store side: store packs and clips, the reply handler of the library's
// web client, and downloading and installing content packs.

#include "preset_library/LibraryManager.h"

#include "core/ContentPack.h"
#include "core/SharedConstants.h"
#include "online/LinkToLocalFile.h"
#include "online/WebService.h"

namespace
{
/** The value of a request's form parameter, or empty text when it has none. */
juce::String parameterOf (const juce::URL& url, const juce::String& name)
{
    // Names and values are parallel arrays, so the index of a name finds its value; the first
    // match wins.
    const auto index = url.getParameterNames().indexOf (name);
    return index >= 0 ? url.getParameterValues()[index] : juce::String();
}
} // namespace

//==============================================================================
// Packs and clips

void LibraryManager::storePack (const juce::String& product, const juce::ValueTree& pack)
{
    // Both keys are needed below to find the pack's existing entry, so a pack lacking either is
    // ignored.
    if (! pack.hasProperty ("id") || ! pack.hasProperty ("name"))
        return;

    const juce::ScopedLock sl (lock);
    auto node = getProductPacks (product);
    auto entry = node.getChildWithProperty ("id", pack.getProperty ("id"));

    if (! entry.isValid())
    {
        // An unknown id with a known name replaces the old entry. With id 7 "Bass" stored, an
        // arriving id 9 "Bass" removes 7 and appends 9, so the name doesn't appear twice.
        const auto sameName = node.getChildWithProperty ("name", pack.getProperty ("name"));

        if (sameName.isValid())
            node.removeChild (sameName, nullptr);

        entry = juce::ValueTree ("pack");
        node.appendChild (entry, nullptr);
    }

    // Makes the entry's properties equal to the pack's: those the pack lacks are removed. Child
    // trees are not copied.
    entry.copyPropertiesFrom (pack, nullptr);
}

juce::ValueTree LibraryManager::getPackByName (const juce::String& product, const juce::String& packName)
{
    juce::ValueTree found;

    {
        const juce::ScopedLock sl (lock);
        found = getProductPacks (product).getChildWithProperty ("name", packName);
    }

    // A miss returns an invalid tree at once and only starts a request, so the caller has to look
    // again after a later change message. The request is made after the lock has been released.
    if (! found.isValid())
    {
        if (product == audioClipProductName)
            webClient.getPackInfoByName (packName);
        else
            webClient.getPackByName (product, packName);
    }

    return found;
}

juce::ValueTree LibraryManager::getPackById (const juce::String& product, int packId)
{
    juce::ValueTree found;

    {
        const juce::ScopedLock sl (lock);
        found = getProductPacks (product).getChildWithProperty ("id", packId);
    }

    // As in getPackByName, a miss asks the web client and returns an invalid tree.
    if (! found.isValid())
    {
        if (product == audioClipProductName)
            webClient.getPackInfoById (packId);
        else
            webClient.getPackById (packId);
    }

    return found;
}

juce::ValueTree LibraryManager::getClipEntry (int clipId)
{
    juce::ValueTree entry;

    {
        const juce::ScopedLock sl (lock);

        // The order decides between equal numbers: samples come before tracks, and within each
        // tree "id" comes before "UID". A sample whose UID is 12 is therefore found before a track
        // whose id is 12.
        for (const auto* tree : { &samples, &tracks })
        {
            for (const auto* key : { "id", "UID" })
            {
                entry = tree->getChildWithProperty (key, clipId);

                if (entry.isValid())
                    return entry;
            }
        }

        // The placeholder goes into the samples at once, so the next call for this clip finds it
        // and sends no second ownership request.
        entry = juce::ValueTree ("clip");
        entry.setProperty ("id", clipId, nullptr);
        samples.appendChild (entry, nullptr);
    }

    webClient.getAudioOwnership (clipId, false);
    return entry;
}

//==============================================================================
// Content packs

bool LibraryManager::isPackLinkAccepted (const juce::URL& link) const
{
    const auto base = webClient.getBaseAddress();

    // Without a base address no link is accepted; otherwise the link must pass the address check
    // and share the base address's host.
    return base.isNotEmpty()
        && WebService::isAcceptedAddress (link)
        && WebService::hostOf (link.toString (false)) == WebService::hostOf (base);
}

void LibraryManager::downloadEntryFile (const juce::URL& link)
{
    const auto address = link.toString (true);

    if (address.isEmpty() || ! juce::URL::isProbablyAWebsiteURL (address))
        return;

    // A refused link becomes an empty file, so it ends in the same branch as a link that yields no
    // local file.
    const auto target = isPackLinkAccepted (link) ? linkToLocalFile (link) : juce::File();

    if (target == juce::File())
    {
        juce::Logger::writeToLog ("Content pack refused, its link is not on the web service: " + address);
        showMessageWindow ("Install Failed");
        return;
    }

    // Recorded before the download starts, so that handleReply finds the path here when the reply
    // names it.
    pendingPackDownloads.addIfNotAlreadyThere (target.getFullPathName());
    webClient.downloadToCache (link);
}

juce::Result LibraryManager::installContentPack (const juce::File& archive)
{
    const auto result = ContentPack::install (archive, userDataFolder);

    if (result.failed())
        juce::Logger::writeToLog ("Content pack " + archive.getFileName() + " refused: " + result.getErrorMessage());

    showMessageWindow (result.wasOk() ? "New Presets Installed" : "Install Failed");
    // The archive is deleted whether or not the installation succeeded.
    archive.deleteFile();
    return result;
}

//==============================================================================
// Replies

void LibraryManager::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &webClient)
    {
        if (webClient.getNumResponses() > 9)
            webClient.pruneResponses();

        // The loop works on its own copy, so handleReply can remove or prune the client's
        // responses without disturbing the indices.
        const auto replies = webClient.getAllResponses();
        const auto base = webClient.getBaseAddress();

        // Runs from the last reply to the first. A stop leaves at once, without the change message
        // below.
        for (int i = replies.size(); --i >= 0;)
            if (handleReply (replies.getReference (i), base) == Handling::stop)
                return;
    }

    sendChangeMessage();
}

LibraryManager::Handling LibraryManager::handleReply (const ApiResponse& reply, const juce::String& base)
{
    // The address is taken without its parameters and must equal base plus path exactly; with an
    // empty base none of the service paths match.
    const auto address = reply.url.toString (false);
    const auto is = [&] (const char* path) { return base.isNotEmpty() && address == base + path; };

    if (is ("audioclip/search_audio/") || is ("presets/get_preset/"))
        return Handling::carryOn;   // the panels that share the client answer these

    if (is ("pack/get_pack_info/"))
    {
        storePack (audioClipProductName, reply.tree);
        return Handling::carryOn;
    }

    if (is ("presets/get_pack/") || is ("audioclip/get_audio_info/"))
        return Handling::carryOn;

    if (address.startsWith ("file"))
    {
        const auto path = reply.text;
        const auto file = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
        // Read before the path is removed: one request covers one reply, and a second reply for
        // the same path counts as not asked for.
        const bool asked = pendingPackDownloads.contains (path);
        pendingPackDownloads.removeString (path);

        if (file != juce::File() && file.getFileExtension() == ".zip" && file.existsAsFile())
        {
            // Only a pack whose link was checked when its download was asked for is unpacked.
            if (asked)
            {
                installContentPack (file);
            }
            else
            {
                juce::Logger::writeToLog ("Content pack refused, it was not asked for: " + path);
                showMessageWindow ("Install Failed");
                file.deleteFile();
            }

            // Removed so that the next notification does not handle the same archive again.
            webClient.removeResponse (reply);
        }
        else if (asked && reply.code == ApiResponse::downloadFailed)
        {
            showMessageWindow ("Install Failed");
            webClient.removeResponse (reply);
        }

        webClient.pruneResponses();
        return Handling::carryOn;
    }

    if (is ("presets/list_packs/"))
    {
        // The product is taken from the request's own parameter and selects the node that the
        // packs are stored under.
        const auto product = parameterOf (reply.url, "product");

        if (product.isEmpty())
            return Handling::stop;   // the older replies wait for the next notification

        // A reply without a "packs" child gives an invalid tree, and the loop then runs zero
        // times.
        for (const auto& pack : reply.tree.getChildWithName ("packs"))
            storePack (product, pack);

        return Handling::carryOn;
    }

    if (is ("clips/purchase") && reply.tree.hasProperty ("clip_id"))
    {
        const juce::ScopedLock sl (lock);
        // A clip not yet in the library gets a placeholder, so the purchase is recorded even then.
        // The returned handle writes straight into the live entry.
        getClipEntry ((int) reply.tree.getProperty ("clip_id")).setProperty ("owned", 1, nullptr);
    }

    return Handling::carryOn;
}
