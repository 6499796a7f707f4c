// The requests that change something on the server: the store purchases, the purchase
// confirmation, the content uploads and the content editor's additions to packs.

#include "online/API_Adaptor.h"

#include "core/MySharedData.h"
#include "online/JsonToJuceReader.h"

namespace
{
// Runs every purchase through one path: the public calls choose a kind, startPurchase claims
// purchaseInFlight and hands the request to backgroundRequests, and finishPurchase releases the
// flag, reads the answer, updates userData and tells the caller. The one flag covers all three
// kinds, so a pack purchase on its way also holds back a preset purchase. The other methods build
// their address from the ids, files or properties given and pass it on without reading the answer
// here.
const juce::Identifier balanceHolder ("Cobblewick");

// Gives -1 when userData has no "id", which startPurchase takes as nobody signed in.
int signedInUserId()
{
    return (int) API_Adaptor::userData.getProperty ("id", -1);
}
} // namespace

//==============================================================================
// Purchases

bool API_Adaptor::purchaseClip (int clipId, PurchaseDone whenDone)
{
    if (clipId == -1)
        return false;

    return startPurchase (PurchaseKind::clip, clipId, std::move (whenDone));
}

bool API_Adaptor::purchasePack (int packId, PurchaseDone whenDone)
{
    return startPurchase (PurchaseKind::pack, packId, std::move (whenDone));
}

bool API_Adaptor::purchasePreset (int presetId, PurchaseDone whenDone)
{
    return startPurchase (PurchaseKind::preset, presetId, std::move (whenDone));
}

// Returns true once the request is handed over, not when the item is bought; the outcome comes
// later through whenDone. After a false return whenDone is not called.
bool API_Adaptor::startPurchase (PurchaseKind kind, int itemId, PurchaseDone whenDone)
{
    // A second click while the first purchase is on its way buys nothing more.
    if (purchaseInFlight.load())
        return false;

    const auto userId = signedInUserId();

    if (userId == -1)
    {
        showMessageWindow ("Not Logged In!");
        return false;
    }

    // Claimed only after the sign-in check, so that return leaves the flag clear. The exchange
    // tests and sets in one step: if two callers both got past the load above, just one of them
    // sees false here and goes on.
    if (purchaseInFlight.exchange (true))
        return false;

    const auto path = kind == PurchaseKind::clip ? "clips/purchase"
                    : kind == PurchaseKind::pack ? "presets/purchase_pack/"
                                                 : "presets/purchase/";
    const auto field = kind == PurchaseKind::clip ? "clip_id"
                     : kind == PurchaseKind::pack ? "pack_id"
                                                  : "preset_id";

    const auto url = makeRequest (path).withParameter ("user_id", juce::String (userId))
                                       .withParameter (field, juce::String (itemId));

    // The clip purchase is a GET with its fields in the address; the others post them.
    const auto handling = kind == PurchaseKind::clip ? juce::URL::ParameterHandling::inAddress
                                                     : juce::URL::ParameterHandling::inPostData;

    // The weak reference covers an answer that arrives after the client is gone: then neither
    // finishPurchase nor the caller's callback runs.
    backgroundRequests->add ({ url, purchaseTimeoutMs, handling,
                               [client = juce::WeakReference<API_Adaptor> (this), kind, url, done = std::move (whenDone)]
                               (const juce::String& answer)
                               {
                                   if (client != nullptr)
                                       client->finishPurchase (kind, url, answer, done);
                               } });
    return true;
}

// Clears the flag before anything else, so whenDone can already start the next purchase. An answer
// with neither "balance" nor "error_message", such as an empty one, ends as "Purchase Failed!"
// with owned false.
void API_Adaptor::finishPurchase (PurchaseKind kind, const juce::URL& url, const juce::String& answer, const PurchaseDone& whenDone)
{
    JUCE_ASSERT_MESSAGE_THREAD
    purchaseInFlight = false;

    // Kept whatever it says, as the newest reply to the purchase's address.
    if (canReach (url))
        handleResponse (url, answer);

    juce::ValueTree reply ("tree");
    JsonToJuceReader::parse (answer, reply);
    bool owned = false;

    if (reply.hasProperty ("balance"))
    {
        // A pack purchase leaves the stored balance as it was.
        if (kind != PurchaseKind::pack)
        {
            // The store's balance is single precision; keep exactly the value it stands for.
            const auto balance = (float) (double) reply.getProperty ("balance");
            // An answer of 0.1 is stored as about 0.100000001, the nearest float widened back to
            // double. The child is created if userData has none yet.
            userData.getOrCreateChildWithName (balanceHolder, nullptr).setProperty ("balance", (double) balance, nullptr);
        }

        showMessageWindow ("Purchase Complete!");
        sendChangeMessage();
        owned = true;
    }
    else if (reply.hasProperty ("error_message"))
    {
        const auto message = reply.getProperty ("error_message").toString();

        // For a clip or preset, "Already Owned" counts as success and shows no window; for a pack
        // the same text is shown and owned stays false.
        if (kind != PurchaseKind::pack && message == "Already Owned")
            owned = true;
        else
            showMessageWindow (message.isNotEmpty() ? message : juce::String ("Purchase Failed!"));
    }
    else
    {
        showMessageWindow ("Purchase Failed!");
    }

    if (whenDone != nullptr)
        whenDone (owned);
}

void API_Adaptor::confirmStorePurchase (int assetId)
{
    enqueue (makeRequest ("presets/CW_asset_purchased/").withParameter ("user_id", juce::String (signedInUserId()))
                                                        .withParameter ("id", juce::String (assetId)),
             postJob, {});
}

//==============================================================================
// Content editors' requests and uploads

void API_Adaptor::addPresetToPack (int presetId, int packId)
{
    const auto url = makeRequest ("presets/add_preset_to_pack/").withParameter ("preset_id", juce::String (presetId))
                                                                .withParameter ("pack_id", juce::String (packId));

    // The empty last member means no callback, so the outcome is not reported to the caller.
    if (canReach (url))
        backgroundRequests->add ({ url, addToPackTimeoutMs, juce::URL::ParameterHandling::inPostData, {} });
}

void API_Adaptor::setAudioThumbnail (int clipId, const juce::File& image)
{
    // An image of exactly maxThumbnailBytes still passes; a larger or missing one is dropped
    // without a message.
    if (image.getFullPathName().isEmpty() || ! image.existsAsFile() || image.getSize() > maxThumbnailBytes)
        return;

    const auto url = makeRequest ("audioclip/set_audio_thumbnail/").withParameter ("id", juce::String (clipId))
                                                                   .withFileToUpload ("thumb_file", image, "image/png");

    if (canReach (url))
        backgroundRequests->add ({ url, uploadTimeoutMs, juce::URL::ParameterHandling::inPostData, {} });
}

void API_Adaptor::uploadPreset (juce::ValueTree preset, const juce::File& presetFile)
{
    // A ValueTree copy shares its data with the original, so this also sets the property on the
    // caller's preset. It must come before the loop, which then sends it as a field.
    preset.setProperty ("product_version", juce::String (productVersion, 2), nullptr);

    auto url = makeRequest ("presets/upload_preset/");

    // The sound data travels in the file part, never as a field.
    for (int i = 0; i < preset.getNumProperties(); ++i)
    {
        const auto name = preset.getPropertyName (i).toString();
        const auto value = preset.getProperty (name).toString();

        if (name.isEmpty() || value.isEmpty() || name.equalsIgnoreCase ("state") || name.equalsIgnoreCase ("owned"))
            continue;

        url = url.withParameter (name, value);
    }

    const auto asset = preset.getChildWithName ("asset");

    // A preset without an "asset" child, or with one that has no id, falls back to -1 and sends no
    // "audio_clip".
    if ((int) asset.getProperty ("id", -1) != -1)
        url = url.withParameter ("audio_clip", asset.getProperty ("id").toString());

    url = url.withFileToUpload ("preset_file", presetFile, "txt")
             .withParameter ("user_email", userEmailOr ({}));

    request (url, false);
}
