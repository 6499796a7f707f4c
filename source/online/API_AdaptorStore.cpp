// The requests of the store catalogue: the paged searches over the current query, pack and
// preset records, audio-clip information and the downloads of store content.

#include "online/API_Adaptor.h"

#include "core/MySharedData.h"
#include "online/JsonToJuceReader.h"
#include "online/LinkToLocalFile.h"

namespace
{
// The value is worked out by the caller even when the condition is false, so it must be computable
// in both cases. withParameter returns a new URL and leaves the one passed in unchanged.
juce::URL withIf (const juce::URL& url, bool condition, const juce::String& name, const juce::String& value)
{
    return condition ? url.withParameter (name, value) : url;
}

/** "artist": the artist's id when one is set, else the artist's name when there is one. */
juce::URL withArtist (const juce::URL& url, const ApiSearchQuery& query)
{
    // An id of -1 stands for none. With artistId 12 and a name also set, only "artist=12" is sent,
    // as both share one parameter name.
    if (query.artistId != -1)
        return url.withParameter ("artist", juce::String (query.artistId));

    return withIf (url, query.artist.isNotEmpty(), "artist", query.artist);
}

/** "artist", "type" and "genre" of the clip and pack searches. */
juce::URL withCatalogueFilters (const juce::URL& url, const ApiSearchQuery& query)
{
    auto result = withArtist (url, query);
    result = withIf (result, query.type.isNotEmpty(), "type", query.type);
    return withIf (result, query.genre.isNotEmpty(), "genre", query.genre);
}

/** The link of an audio-clip reply: its "download_link" when the reply has one (even an empty
    one), else its "preview_link". */
juce::URL audioLinkOf (const juce::ValueTree& reply)
{
    if (reply.hasProperty ("download_link"))
        return juce::URL (reply.getProperty ("download_link").toString());

    return juce::URL (reply.getProperty ("preview_link").toString());
}
} // namespace

// Cuts a fixed three characters when the prefix matches, so the cut must be kept in step with the
// length of productMakerPrefix. A name without the prefix comes back as it was.
juce::String API_Adaptor::withoutMakerPrefix (const juce::String& productName)
{
    return productName.startsWith (productMakerPrefix) ? productName.substring (3) : productName;
}

//==============================================================================
// The user's e-mail, by the rule each request names

juce::URL API_Adaptor::withEmailIfSet (const juce::URL& url) const
{
    const auto email = userEmailOr ({});
    return withIf (url, email.isNotEmpty(), "email", email);
}

juce::URL API_Adaptor::withEmailIfPresent (const juce::URL& url) const
{
    // The copy is a handle to the same tree. The test is for the property, not its text, so a
    // stored but empty e-mail is still sent, where withEmailIfSet would leave it out.
    const auto account = userData;
    return withIf (url, account.hasProperty ("email"), "email", account.getProperty ("email").toString());
}

juce::URL API_Adaptor::withUserEmailIfAccount (const juce::URL& url) const
{
    const auto email = userEmailOr ({});
    // Without shared data the placeholder is empty, so the comparison below cannot reject a
    // non-empty e-mail and it is sent.
    const auto placeholder = sharedData() != nullptr ? sharedData()->getPlaceholderAccountEmail() : juce::String();
    return withIf (url, email.isNotEmpty() && email != placeholder, "user_email", email);
}

//==============================================================================
// Searches

void API_Adaptor::searchClips (const ApiSearchQuery& query)
{
    currentQuery = query;

    // A query with a pack becomes that pack's listing: the text, artist, type, genre and tempo
    // fields are not sent, only the pack and the page. Both are passed by value, since the listing
    // rewrites currentQuery.
    if (query.packId != -1)
    {
        searchClipsInPack (query.packId, query.page);
        return;
    }

    auto url = makeRequest ("audioclip/search_audio/").withParameter ("search", query.search)
                                                      .withParameter ("searchPlatform", productFullName);
    // A page count of 0 leaves "page" out of the request.
    url = withIf (url, query.pages > 0, "page", juce::String (query.page));
    // Low tempos count as no filter: a bpmLow of 79 is left out and 80 is sent, while bpmHigh is
    // sent from 85 upwards. The default of 0 therefore filters nothing.
    url = withIf (url, query.bpmLow >= 80.0f, "bpm_low", WebService::numberText (query.bpmLow));
    url = withIf (url, query.bpmHigh >= 85.0f, "bpm_high", WebService::numberText (query.bpmHigh));
    enqueue (withEmailIfSet (withCatalogueFilters (url, query)), postJob, {});
}

void API_Adaptor::restartQueryForPack (int packId, int kind)
{
    // A listing of one pack replaces a search still in flight; the reply's "pagination" then
    // sets the real page and page count, so that nextPage continues this listing.
    stopWorker();

    // Until the reply arrives the query reads page 0 of 1. The kind decides which search runQuery
    // picks for the following page, and the pack id makes that search stay in this pack. Fields
    // not set here keep the values of the earlier query.
    currentQuery.packId = packId;
    currentQuery.page = 0;
    currentQuery.pages = 1;
    currentQuery.kind = kind;
    currentQuery.search = {};
}

void API_Adaptor::searchClipsInPack (int packId, int page)
{
    // Must come before enqueue: it stops the worker, and the new request has to be queued after
    // that.
    restartQueryForPack (packId, ApiSearchQuery::clipSearch);

    enqueue (withEmailIfSet (makeRequest ("audioclip/search_audio/").withParameter ("pack", juce::String (packId))
                                                                    .withParameter ("search", {})
                                                                    .withParameter ("searchPlatform", productFullName)
                                                                    .withParameter ("page", juce::String (page))),
             postJob, {});
}

void API_Adaptor::searchPacks (const ApiSearchQuery& query)
{
    currentQuery = query;
    // A pack search also replaces a search still in flight, while a clip search without a pack and
    // the two preset searches are queued without stopping the worker.
    stopWorker();

    auto url = makeRequest ("pack/search/").withParameter ("search", query.search)
                                           .withParameter ("searchPlatform", productFullName);
    url = withIf (url, query.pages > 0, "page", juce::String (query.page));
    // Here 0 alone means no tempo filter, so a bpmLow of 79 is sent, unlike in the clip search.
    url = withIf (url, query.bpmLow != 0.0f, "bpm_low", WebService::numberText (query.bpmLow));
    url = withIf (url, query.bpmHigh != 0.0f, "bpm_high", WebService::numberText (query.bpmHigh));
    enqueue (withEmailIfSet (withCatalogueFilters (url, query)), postJob, {});
}

void API_Adaptor::searchPresetPacks (const ApiSearchQuery& query)
{
    currentQuery = query;

    // The product name goes out as given, with its maker prefix if it has one; listPacks and
    // downloadPresetFile strip it. The page is sent whatever the page count is.
    enqueue (withEmailIfSet (makeRequest ("presets/search_packs/").withParameter ("search", query.search)
                                                                  .withParameter ("product_name", query.productName)
                                                                  .withParameter ("page", juce::String (query.page))),
             postJob, {});
}

void API_Adaptor::listPresets (const ApiSearchQuery& query)
{
    currentQuery = query;

    // The e-mail is sent even when it is empty, unlike in getPresetsInPack, which then leaves the
    // parameter out.
    auto url = makeRequest ("presets/get_presets/").withParameter ("product_name", query.productName)
                                                   .withParameter ("user_email", userEmailOr ({}))
                                                   .withParameter ("page", juce::String (query.page));
    url = withIf (url, query.packId != -1, "pack_id", juce::String (query.packId));
    url = withIf (url, query.search.isNotEmpty(), "search", query.search);
    // The parameter is present only for owned presets; false is expressed by leaving it out, not
    // by sending "0".
    url = withIf (url, query.ownedOnly, "owned_only", "1");
    enqueue (url, postJob, {});
}

void API_Adaptor::getPresetsInPack (int packId)
{
    // With this kind and pack id stored, nextPage goes through listPresets, which adds "pack_id"
    // again. This first request asks for page 1 itself, because the stored page is 0.
    restartQueryForPack (packId, ApiSearchQuery::presetList);

    const auto email = userEmailOr ({});
    enqueue (withIf (makeRequest ("presets/get_presets/").withParameter ("pack_id", juce::String (packId))
                                                         .withParameter ("search", {})
                                                         .withParameter ("page", "1"),
                     email.isNotEmpty(), "user_email", email),
             postJob, {});
}

void API_Adaptor::runQuery (const ApiSearchQuery& query)
{
    currentQuery = query;
    // The search methods take a reference and assign to currentQuery, so they are given a copy
    // that those assignments cannot change.
    const auto current = currentQuery;

    switch (current.kind)
    {
        case ApiSearchQuery::clipSearch:       searchClips (current); break;
        case ApiSearchQuery::packSearch:       searchPacks (current); break;
        case ApiSearchQuery::presetList:       listPresets (current); break;
        case ApiSearchQuery::presetPackSearch: searchPresetPacks (current); break;
        // An unknown kind sends nothing, though currentQuery has already been replaced.
        default: break;
    }
}

void API_Adaptor::nextPage()
{
    // On page 1 of 3, two calls fetch pages 2 and 3 and a third does nothing, provided the replies
    // have updated the page count. A new query reads 1 of 1, so nothing is fetched before a search
    // has been answered.
    if (currentQuery.page >= currentQuery.pages)
        return;

    auto next = currentQuery;
    ++next.page;
    runQuery (next);
}

//==============================================================================
// Pack and preset records

void API_Adaptor::getPackInfoById (int id)
{
    // The record requests from here on leave currentQuery alone, so nextPage still continues the
    // last search after them.
    enqueue (makeRequest ("pack/get_pack_info/").withParameter ("id", juce::String (id)), postJob, {});
}

void API_Adaptor::getPackInfoByName (const juce::String& name)
{
    enqueue (makeRequest ("pack/get_pack_info/").withParameter ("name", name), postJob, {});
}

void API_Adaptor::getPackById (int packId)
{
    enqueue (makeRequest ("presets/get_pack/").withParameter ("pack_id", juce::String (packId)), postJob, {});
}

void API_Adaptor::getPackByName (const juce::String& productName, const juce::String& packName)
{
    enqueue (makeRequest ("presets/get_pack/").withParameter ("product_name", productName)
                                              .withParameter ("pack_name", packName),
             postJob, {});
}

ApiResponse API_Adaptor::listPacks (const juce::String& productName)
{
    // The request is asynchronous and its result is dropped. The caller gets a fresh response with
    // code 0, empty text and an empty "response" tree, which says nothing about success.
    request (makeRequest ("presets/list_packs/").withParameter ("product", withoutMakerPrefix (productName)), false);
    return {};
}

ApiResponse API_Adaptor::getPresetById (int presetId)
{
    request (withUserEmailIfAccount (makeRequest ("presets/get_preset/").withParameter ("preset_id", juce::String (presetId))), false);
    return {};
}

ApiResponse API_Adaptor::getPresetByName (const juce::String& productName, const juce::String& presetName, bool synchronous)
{
    // The one preset request whose caller chooses whether to wait, so the result of request is
    // passed on.
    return request (withUserEmailIfAccount (makeRequest ("presets/get_preset/").withParameter ("preset_name", presetName)
                                                                              .withParameter ("product_name", productName)),
                    synchronous);
}

//==============================================================================
// Audio-clip information

void API_Adaptor::getAudioInfo (const juce::String& file, const juce::String& pack)
{
    if (file.isEmpty())
        return;

    const auto url = withEmailIfSet (withIf (makeRequest ("audioclip/get_audio_info/"), pack.isNotEmpty(), "pack", pack)
                                         .withParameter ("file", file));
    // The file is stored under the path of its link, with 20 seconds allowed for the information
    // request; fetchAudioClip allows 10 and downloads to the cache.
    downloadLinkOfReply (url, 20000, true);
}

void API_Adaptor::fetchAudioClip (int id, const juce::String& pack)
{
    const auto url = withIf (withEmailIfPresent (makeRequest ("audioclip/get_audio_info/").withParameter ("id", juce::String (id))),
                             pack.isNotEmpty(), "pack", pack);
    downloadLinkOfReply (url, 10000, false);
}

void API_Adaptor::downloadLinkOfReply (const juce::URL& infoRequest, int timeoutMs, bool underLinkPath)
{
    // The link is needed before the download can be asked for, so the information reply is fetched
    // first. A reply with neither link property gives an empty URL and ends the method without a
    // download.
    const auto reply = postAndParse (infoRequest, timeoutMs, "resp");
    const auto link = audioLinkOf (reply);

    if (link.isEmpty())
        return;

    if (! underLinkPath)
    {
        downloadToCache (link);
        return;
    }

    // The link's path alone stands for the link, so its first folder takes the host's place.
    juce::String path;

    // The link's parameters are left out of the path. A path of "loops/drums/kick.wav" becomes a
    // URL with "loops" in the host's place. If the escapes cannot be decoded, nothing is
    // downloaded; otherwise the download still uses the original link.
    if (LocalFiles::decodeEscapes (LocalFiles::pathBelowHost (link.toString (false)), path))
        downloadToFile (link, linkToLocalFile (juce::URL (path)));
}

juce::ValueTree API_Adaptor::getAudioInfoByFileName (const juce::String& fileName, const juce::String& pack)
{
    if (fileName.isEmpty())
        return {};

    const auto url = withEmailIfPresent (withIf (makeRequest ("audioclip/get_audio_info/"), pack.isNotEmpty(), "pack", pack))
                         .withParameter ("filename", fileName);

    // An unreachable service gives an empty but valid tree, whereas an empty file name above gives
    // a null one.
    if (! canReach (url))
        return juce::ValueTree ("response");

    handleResponse (url, WebService::send (url, 3000));
    sendChangeMessage();

    // The count and the read share one lock, so the list cannot change between them and the index
    // still names its last reply. The returned tree is a handle to the stored one, so a change
    // made through it shows there too.
    const juce::ScopedLock sl (getResponseLock());
    return getResponseUnlocked (getNumResponses() - 1).tree;
}

void API_Adaptor::getAudioOwnership (int id, bool synchronous)
{
    if (id < 0)
        return;

    const auto url = withEmailIfSet (makeRequest ("audioclip/get_audio_info/").withParameter ("id", juce::String (id)));

    if (! synchronous)
    {
        enqueue (url, postJob, {});
        return;
    }

    // The waiting form returns nothing: the caller finds the answer where handleResponse puts it.
    // If the service cannot be reached, no reply is handled.
    if (canReach (url))
        handleResponse (url, WebService::send (url, 3000));
}

//==============================================================================
// Uploads

juce::ValueTree API_Adaptor::uploadAudioClip (const juce::File& audio, const juce::String& pack,
                                              WebService::Cancellation* cancellation)
{
    // A file of exactly maxAudioClipBytes is still accepted. Each failure in this method returns a
    // null tree, so the caller can test the result with isValid.
    if (! audio.existsAsFile() || audio.getSize() > maxAudioClipBytes)
        return {};

    // The id is compared as text, so a missing id and a stored -1 both end the upload before
    // anything is sent.
    const auto userId = userData.getProperty ("id", -1).toString();

    if (userId == "-1")
        return {};

    auto url = makeRequest ("audioclip/upload_audio/")
                   .withParameter ("user_id", userId)
                   .withParameter ("title", audio.getFileNameWithoutExtension());
    url = withIf (url, pack.isNotEmpty(), "pack", pack).withFileToUpload ("audio_file", audio, "audio/wav");

    if (! canReach (url))
        return {};

    const auto answer = WebService::send (url, uploadTimeoutMs, juce::URL::ParameterHandling::inPostData, cancellation);
    juce::ValueTree reply ("response");

    // A blank answer is rejected before parsing. The parsed reply goes to the caller alone and is
    // not passed to handleResponse.
    if (answer.trim().isEmpty() || ! JsonToJuceReader::parse (answer, reply))
        return {};

    return reply;
}

//==============================================================================
// Preset downloads

void API_Adaptor::downloadPresetFile (const juce::String& presetName, const juce::String& productName)
{
    const auto url = makeRequest ("presets/download_preset/").withParameter ("preset_name", presetName)
                                                             .withParameter ("product_name", withoutMakerPrefix (productName));
    // The target file is derived from the request URL, so changing the parameters above may also
    // change where the preset is stored.
    downloadToFile (url, linkToLocalFile (url));
}

void API_Adaptor::downloadPresetForPlugin (const juce::String& presetName, const juce::AudioProcessor& processor)
{
    downloadPresetFile (presetName, processor.getName());
}
