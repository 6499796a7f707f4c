// The processor's reaction to the replies of its own web client: the account refresh, the store
// record of the current preset and of its audio asset, the answer to a preset upload, and the
// preset files the client downloaded. Runs on the message thread, one pass per change message.

#include "core/processor/InternalPlugin.h"

#include "core/MySharedData.h"
#include "core/SharedConstants.h"

namespace
{
constexpr int pruneThreshold = 10;

/** The value of a request's parameter; empty when the request has none of that name. */
juce::String parameterOf (const juce::URL& url, const juce::String& name)
{
    const auto index = url.getParameterNames().indexOf (name);
    return index >= 0 ? url.getParameterValues()[index] : juce::String();
}

bool hasParameter (const juce::URL& url, const juce::String& name)
{
    return url.getParameterNames().contains (name);
}
} // namespace

void InternalPlugin::handleWebReply()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (webClient.getNumResponses() >= pruneThreshold)
        webClient.pruneResponses();

    // The pass works on a copy, newest first; replies stored meanwhile wait for the next message.
    const auto replies = webClient.getAllResponses();

    for (int i = replies.size(); --i >= 0;)
    {
        const auto& reply = replies.getReference (i);

        if (! applyWebReply (reply))
            return;

        webClient.removeResponse (reply);
    }
}

bool InternalPlugin::applyWebReply (const ApiResponse& reply)
{
    const auto address = reply.url.toString (false);
    const auto base = webClient.getBaseAddress();
    const auto& tree = reply.tree;

    auto answers = [&] (const char* path) { return base.isNotEmpty() && address == base + path; };

    if (tree.hasProperty ("error_message"))
    {
        // A refused upload is the one the user waits to hear about.
        if (answers ("presets/upload_preset/"))
            showMessageWindow (tree.getProperty ("error_message").toString());

        return true;
    }

    if (answers ("registration/get_user_info/"))
    {
        if (tree.hasProperty ("email") && isForCurrentAccount (reply.url))
            shared->setUserProperties (tree);

        return true;
    }

    if (answers ("presets/get_preset/"))
        return applyPresetRecord (reply);

    if (answers ("audioclip/get_audio_info/"))
    {
        if ((int) tree.getProperty ("id", -1) == getAssetId())
            applyAssetInfo (tree);

        return true;
    }

    if (answers ("presets/upload_preset/"))
    {
        // The stored record of the preset is the sign that the upload went through.
        if (tree.getNumChildren() > 0)
        {
            setPresetInfo (tree.getChild (0));
            showMessageWindow ("Preset Saved");
        }
        else
        {
            showMessageWindow ("Upload Failed!");
        }

        return true;
    }

    // A finished download of a preset file (the extension compared exactly); other downloads,
    // and replies this processor does not know, only leave the cache.
    if (reply.isDownload() && juce::File::isAbsolutePath (reply.text))
    {
        const juce::File downloaded (reply.text);

        if (downloaded.getFileExtension() == ".fx")
            installDownloadedPreset (downloaded);
    }

    return true;
}

bool InternalPlugin::isForCurrentAccount (const juce::URL& request) const
{
    // A late answer about an account that has since signed out, or another one that signed in,
    // must not bring that account back.
    const auto user = shared->getUserTree();

    if (hasParameter (request, "user_email"))
        return parameterOf (request, "user_email").equalsIgnoreCase (user.getProperty ("email").toString());

    if (hasParameter (request, "user_id"))
        return parameterOf (request, "user_id") == user.getProperty ("id", -1).toString();

    return true;
}

bool InternalPlugin::applyPresetRecord (const ApiResponse& reply)
{
    // A record asked for by name belongs to that preset only: stepping on to another preset while
    // the answer was on its way leaves the new one's information alone.
    if (hasParameter (reply.url, "preset_name")
        && parameterOf (reply.url, "preset_name") != getCurrentPresetName())
        return true;

    if (reply.tree.getNumChildren() > 0)
    {
        setPresetInfo (reply.tree.getChild (0));
        return true;
    }

    // The store knows no preset of that id any more: forget the id and ask once more by name. The
    // reply stays, and the older ones wait for the next pass.
    auto meta = getPresetInfo();

    if (meta.hasProperty ("id"))
    {
        meta.removeProperty ("id", nullptr);
        requestPresetRefresh (false);
    }

    return false;
}
