#pragma once

#include "online/ApiRecords.h"
#include "online/BackgroundRequests.h"
#include "online/WebDownload.h"
#include "online/WebService.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>

class MySharedData;

/** The client of the maker's web service. Every feature that talks to the server owns one.

    A request is a form post to a path under the base address (a setting; with an empty base
    address nothing is ever sent and every request yields an empty reply). Requests run queued,
    one at a time on the worker thread "API connection" (the next one started by a 100 ms timer),
    or synchronously on the caller's thread. Each answer is parsed into a value tree and kept in
    a small reply cache holding at most one reply per request address; the owner listens for
    change messages (delivered on the message thread, possibly merged) and picks its replies out
    of the cache by address. Downloads land in files and report through the same cache with an
    entry whose URL is the file's "file://" URL (a failed one with the code downloadFailed and
    the reason, in words for the user, in its tree's "error"). Every request ends by its
    time-out, and no download is larger than the limit of its kind (WebDownload).
*/
class API_Adaptor : public juce::ChangeBroadcaster,
                   public juce::ChangeListener,
                   public juce::Thread,
                   public juce::Timer,
                   public WebDownload::Listener,
                   private juce::Thread::Listener
{
public:
    /** Job kinds of the queue. */
    enum JobKind
    {
        postJob     = 1,   ///< a form post whose reply is stored in the cache
        downloadJob = 3,   ///< a download of the URL into the file named by the job's tag
        crashLogJob = 4    ///< the crash log's upload to the URL, after which the log is deleted
    };

    static constexpr int maxDownloads = 10;
    static constexpr juce::uint32 replyLifetimeMs = 5000;
    static constexpr int queuedPostTimeoutMs = 6000;
    static constexpr int synchronousPostTimeoutMs = 5000;
    static constexpr int uploadTimeoutMs = 20000;
    static constexpr int crashLogTimeoutMs = 4000;

    /** Sends a pending crash report when the data root holds a "crashLog" file. */
    API_Adaptor();

    /** A client of an object that the shared data object itself owns (the content library): it
        reads the settings of that shared data object without keeping it alive, so it must be
        deleted before it. With no shared data object it never sends anything. */
    explicit API_Adaptor (MySharedData* owningSharedData);

    ~API_Adaptor() override;

    /** Timer: starts the worker when jobs are waiting, then prunes the cache. */
    virtual void startQueuedJobs();

    //==============================================================================
    // Requests and the reply cache

    /** Sends one post: synchronously (on this thread, 5000 ms, reply stored and returned, change
        message sent) or queued (an empty reply is returned; the answer comes later). */
    ApiResponse request (const juce::URL& url, bool synchronous);

    /** Queues one job and starts the worker; a job equal to one still waiting (same address and
        parameters) is dropped. Addresses that may not be reached are never queued. */
    void enqueue (const juce::URL& url, int kind, const juce::String& tag);

    /** Stores an answer as the reply to the URL, replacing any reply to the same address (the
        parameters are not compared). Text that begins with "file" is not stored. Any thread. */
    void handleResponse (const juce::URL& url, const juce::String& text);

    /** A copy of the newest reply whose address equals the URL's; an empty reply when none. */
    ApiResponse findResponse (const juce::URL& url) const;

    /** Removes every reply whose full URL (address and parameters) equals the given reply's. */
    void removeResponse (const ApiResponse& reply);

    /** Removes replies older than replyLifetimeMs (one of exactly that age stays). */
    void pruneResponses();

    /** A copy of one cache entry (an empty reply outside the cache), taken under the cache lock;
        the unlocked form is for a caller that holds getResponseLock(). */
    ApiResponse getResponse (int index) const;
    ApiResponse getResponseUnlocked (int index) const;
    int getNumResponses() const;
    juce::Array<ApiResponse> getAllResponses() const;
    const juce::CriticalSection& getResponseLock() const noexcept   { return responsesLock; }

    int getNumQueuedJobs() const;

    /** The base address of the web service ("" when unset or refused): the requests' paths follow it. */
    juce::String getBaseAddress() const;

    //==============================================================================
    // Downloads

    /** Queues a download of the address into the file, unless the file exists, the base address
        is empty or the address may not be reached. Creates the file's folder. */
    void downloadToFile (const juce::URL& url, const juce::File& target);

    /** True while a download of this client runs (to the given full path, when one is given). */
    bool isDownloading (const juce::String& path = {}) const;

    /** The percentage of the last progress report of a download (0 after a download ended). */
    int getDownloadPercent() const noexcept   { return downloadPercent.load(); }

    //==============================================================================
    // The account and the reports

    /** Once per process: queues the upload of "crashLog" of the data root, which the worker
        sends and then deletes (also when the upload failed). The message thread never waits for
        it. Nothing without a base address. */
    void sendCrashLog();

    /** "customer/login/": sign-in with an e-mail address or user name. The parsed reply. */
    juce::ValueTree login (const juce::String& identity, const juce::String& password);

    /** "customer/register/": sign-up. The parsed reply. */
    juce::ValueTree registerCustomer (const juce::String& email, const juce::String& userName, const juce::String& password);

    /** "registration/get_user_info/" for the e-mail: synchronous (a "userData" tree holding the
        reply) or queued (an invalid tree). */
    juce::ValueTree getUserInfo (const juce::String& email, bool synchronous);

    /** Queues "registration/get_user_info/" by user id (only for an id above 0). An invalid tree. */
    juce::ValueTree getUserInfoById (int userId);

    /** "registration/set_user_info/": the signed-in e-mail, then every property of info whose
        text is not empty, in order. */
    void setUserInfo (const juce::ValueTree& info);

    /** "registration/upload_profile_image/": uploads the picture and shows how it went. */
    void uploadProfileImage (const juce::String& imagePath);

    /** Lets the once-per-process reports (crash and usage) go out once more. */
    static void allowReportsAgain();

    //==============================================================================
    // Updates

    /** Queues "updates/get_all_current_versions/": the maker's products with their current
        versions and installer links (the reply's children). */
    void getCurrentVersions();

    //==============================================================================
    // The store catalogue

    ApiSearchQuery currentQuery;

    void searchClips (const ApiSearchQuery& query);
    void searchClipsInPack (int packId, int page);
    void searchPacks (const ApiSearchQuery& query);
    void searchPresetPacks (const ApiSearchQuery& query);
    void listPresets (const ApiSearchQuery& query);
    void getPresetsInPack (int packId);

    /** Stores the query as the current one and sends it by its kind (other kinds send nothing). */
    void runQuery (const ApiSearchQuery& query);

    /** Runs the current query for its next page while there is one. */
    void nextPage();

    void getPackInfoById (int id);
    void getPackInfoByName (const juce::String& name);
    void getPackById (int packId);
    void getPackByName (const juce::String& productName, const juce::String& packName);
    ApiResponse listPacks (const juce::String& productName);
    ApiResponse getPresetById (int presetId);
    ApiResponse getPresetByName (const juce::String& productName, const juce::String& presetName, bool synchronous);

    /** "audioclip/upload_audio/": sends the audio file (as "audio/wav") with the user's id, its
        name without extension as title and the pack name (when not empty), and waits up to 20000 ms
        on the calling thread (never the message thread). The parsed reply (a "response" tree); an
        invalid tree when nothing was sent (nobody signed in, a missing file or one over
        maxAudioClipBytes) or no answer that is JSON came back. Another thread may cancel the wait. */
    juce::ValueTree uploadAudioClip (const juce::File& audio, const juce::String& pack,
                                     WebService::Cancellation* cancellation = nullptr);

    void getAudioInfo (const juce::String& file, const juce::String& pack);
    juce::ValueTree getAudioInfoByFileName (const juce::String& fileName, const juce::String& pack);
    void getAudioOwnership (int id, bool synchronous);
    void fetchAudioClip (int id, const juce::String& pack);

    //==============================================================================
    // Purchases and uploads

    /** The outcome of a purchase, on the message thread: true when the item belongs to the user
        (bought now, or, for a clip or a preset, owned already). Every other outcome has been shown. */
    using PurchaseDone = std::function<void (bool owned)>;

    static constexpr int purchaseTimeoutMs = 20000;
    static constexpr int addToPackTimeoutMs = 4000;
    static constexpr juce::int64 maxThumbnailBytes = 20000000;
    static constexpr juce::int64 maxAudioClipBytes = 200000000;

    /** The store purchases: "clips/purchase" (a GET with its fields in the query string),
        "presets/purchase_pack/" and "presets/purchase/", with the signed-in user's id. They never
        block the calling thread: the request runs on a thread of its own, and on the message
        thread the answer is stored in the reply cache, a balance it carries is kept in the user
        tree's "Cobblewick" (not for a pack), the result is shown ("Purchase Complete!", the
        server's "error_message", "Purchase Failed!") and whenDone gets the outcome.
        Returns whether the purchase went on its way; when it did not, nothing was sent and
        whenDone is never called: a clip id of -1, nobody signed in ("Not Logged In!" is shown),
        or a purchase of this client still on its way (one click, one purchase). */
    bool purchaseClip (int clipId, PurchaseDone whenDone = {});
    bool purchasePack (int packId, PurchaseDone whenDone = {});
    bool purchasePreset (int presetId, PurchaseDone whenDone = {});

    /** True from the start of a purchase until its outcome has been handled. */
    bool isPurchasing() const noexcept   { return purchaseInFlight.load(); }

    /** Queues "presets/CW_asset_purchased/": tells the store that the asset was bought. */
    void confirmStorePurchase (int assetId);

    /** "presets/add_preset_to_pack/" (content editors): sent in the background, the answer unread. */
    void addPresetToPack (int presetId, int packId);

    /** "audioclip/set_audio_thumbnail/": sends the picture (as "image/png") in the background, the
        answer unread. Nothing for a missing file or one over maxThumbnailBytes. */
    void setAudioThumbnail (int clipId, const juce::File& image);

    /** Queues "presets/upload_preset/": every property of the preset (its "product_version" set to
        this version first, on the caller's tree) but its sound data and its "owned" flag, its
        asset's id as "audio_clip", the file as "preset_file" and the user's e-mail. The reply comes
        to the client's owner like any queued reply. */
    void uploadPreset (juce::ValueTree preset, const juce::File& presetFile);

    /** The requests running on the background thread (purchases, thumbnails, additions to packs). */
    int getNumBackgroundRequests() const   { return backgroundRequests->getNumPending(); }

    /** Downloads a preset file of the store into its local file (see linkToLocalFile). */
    void downloadPresetFile (const juce::String& presetName, const juce::String& productName);
    void downloadPresetForPlugin (const juce::String& presetName, const juce::AudioProcessor& processor);

    /** Downloads a store link into its local file (see linkToLocalFile). */
    void downloadToCache (const juce::URL& link);

    /** Drops the maker's "QM " prefix from a product name. */
    static juce::String withoutMakerPrefix (const juce::String& productName);

    //==============================================================================
    /** The account that every client reads: the shared data object's user tree once a processor
        has pointed it there (an empty "userData" tree until then). */
    static juce::ValueTree userData;
    static void setAccountTree (const juce::ValueTree& accountTree);

    /** The clock of the reply cache (milliseconds since the system started); tests replace it. */
    using MillisecondClock = juce::uint32 (*)();
    static MillisecondClock millisecondClock;

    //==============================================================================
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}
    void run() override;
    void timerCallback() override;
    void finished (WebDownload* download, bool success) override;
    void progress (WebDownload* download, juce::int64 bytesDownloaded, juce::int64 totalLength) override;

protected:
    /** Asks the worker to stop (a post in flight is abandoned without a reply) and waits for it,
        at most 10000 ms. Jobs still queued stay queued. */
    void stopWorker();

    /** The base address followed by the path; an empty URL without a base address. */
    juce::URL makeRequest (const juce::String& path) const;

    /** The signed-in e-mail (the user tree's "email"), or the fallback when the tree has none. */
    static juce::String userEmailOr (const juce::String& fallback);

private:
    struct ApiJob
    {
        juce::URL url;
        int kind = postJob;
        juce::String tag;
    };

    void exitSignalSent() override;
    bool canReach (const juce::URL& url) const;
    void restartQueryForPack (int packId, int kind);
    void storeResponse (const ApiResponse& reply);
    void startDownload (const juce::URL& url, const juce::String& targetPath);
    juce::ValueTree postAndParse (const juce::URL& url, int timeoutMs, const juce::Identifier& treeType) const;
    juce::URL withEmailIfSet (const juce::URL& url) const;
    juce::URL withEmailIfPresent (const juce::URL& url) const;
    juce::URL withUserEmailIfAccount (const juce::URL& url) const;
    void downloadLinkOfReply (const juce::URL& infoRequest, int timeoutMs, bool underLinkPath);
    void uploadCrashLog (const juce::URL& url);

    enum class PurchaseKind { clip, pack, preset };
    bool startPurchase (PurchaseKind kind, int itemId, PurchaseDone whenDone);
    void finishPurchase (PurchaseKind kind, const juce::URL& url, const juce::String& answer, const PurchaseDone& whenDone);

    /** The shared data object whose settings this client reads (held, or owning this client). */
    MySharedData* sharedData() const noexcept   { return shared != nullptr ? shared.get() : owner; }

    std::shared_ptr<MySharedData> shared;
    MySharedData* owner = nullptr;
    juce::OwnedArray<WebDownload> downloads;
    juce::CriticalSection downloadsLock;
    juce::Array<ApiJob> jobs;
    juce::CriticalSection jobsLock;
    juce::Array<ApiResponse> responses;
    juce::CriticalSection responsesLock;
    std::atomic<int> downloadPercent { 0 };
    WebService::Cancellation workerCancellation;
    std::unique_ptr<BackgroundRequests> backgroundRequests { std::make_unique<BackgroundRequests>() };
    std::atomic<bool> purchaseInFlight { false };

    JUCE_DECLARE_WEAK_REFERENCEABLE (API_Adaptor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (API_Adaptor)
};

//==============================================================================
/** A web client that deletes itself once its queue has been worked off: it carries the
    once-per-process usage report. Created on the message thread and left to itself; if nothing
    is queued it lives until the framework deletes its shut-down objects. */
class API_Adaptor_Deleting : public API_Adaptor,
                             public juce::DeletedAtShutdown
{
public:
    API_Adaptor_Deleting() = default;

    /** Once per process: queues "usage/start_session/". */
    void startUsageSession();

    void startQueuedJobs() override;
};

/** "send_error_email/": a synchronous error report (5000 ms), sent without a client. */
void sendErrorReport (const juce::String& subject, const juce::String& message);
