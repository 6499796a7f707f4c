// The web client's machinery: the queue and its worker thread, the timer, the reply cache and
// synchronous posts. The requests themselves are in API_AdaptorAccount.cpp and
// API_AdaptorStore.cpp, the downloads in API_AdaptorDownloads.cpp.

#include "online/API_Adaptor.h"

#include "core/MySharedData.h"
#include "online/JsonToJuceReader.h"

#include <optional>

juce::ValueTree API_Adaptor::userData { "userData" };

// A lambda without captures converts to the plain function pointer that MillisecondClock is.
API_Adaptor::MillisecondClock API_Adaptor::millisecondClock = [] { return juce::Time::getMillisecondCounter(); };

API_Adaptor::API_Adaptor()
    : juce::Thread ("API connection"),
      shared (getSharedData())
{
    responses.ensureStorageAllocated (4);
    // The client listens to its own thread, which is how exitSignalSent gets called.
    addListener (this);

    if (MySharedData::getCrashLogFile().existsAsFile())
        sendCrashLog();
}

// Leaves shared null, so sharedData() falls back to owner; a shared pointer here would make the
// owner and this client keep each other alive.
API_Adaptor::API_Adaptor (MySharedData* owningSharedData)
    : juce::Thread ("API connection"),
      owner (owningSharedData)
{
    responses.ensureStorageAllocated (4);
    addListener (this);

    if (MySharedData::getCrashLogFile().existsAsFile())
        sendCrashLog();
}

API_Adaptor::~API_Adaptor()
{
    // A purchase or upload in flight is cancelled; its outcome is never delivered.
    backgroundRequests.reset();

    // The exit signal also cancels a post in flight, so the worker ends without its reply.
    signalThreadShouldExit();
    // Stopped before the wait, so that a tick does not start the worker again.
    stopTimer();

    if (! waitForThreadToExit (100000))
        waitForThreadToExit (-1);

    // Stopped a second time because run() starts the timer itself and may have done so after the
    // first stop.
    stopTimer();
    removeListener (this);
    masterReference.clear();

    {
        // Deleting a task cancels its transfer and waits for its thread.
        const juce::ScopedLock sl (downloadsLock);
        downloads.clear();
    }

    {
        const juce::ScopedLock sl (responsesLock);
        responses.clear();
    }

    const juce::ScopedLock sl (jobsLock);
    jobs.clear();
}

void API_Adaptor::setAccountTree (const juce::ValueTree& accountTree)
{
    // Assigning a ValueTree makes userData refer to the caller's tree rather than copy it, so
    // later changes to that tree are seen by every client.
    userData = accountTree;
}

juce::String API_Adaptor::getBaseAddress() const
{
    auto* data = sharedData();
    return data != nullptr ? WebService::baseAddressFromSetting (data->getApiBaseAddress()) : juce::String();
}

juce::URL API_Adaptor::makeRequest (const juce::String& path) const
{
    const auto base = getBaseAddress();
    return base.isEmpty() ? juce::URL() : juce::URL (base + path);
}

bool API_Adaptor::canReach (const juce::URL& url) const
{
    return getBaseAddress().isNotEmpty() && WebService::isAcceptedAddress (url);
}

//==============================================================================
// Queue, worker and timer

void API_Adaptor::enqueue (const juce::URL& url, int kind, const juce::String& tag)
{
    if (! canReach (url))
        return;

    // The key includes the parameters, so two posts to one path with different fields are both
    // queued.
    const auto key = url.toString (true);

    for (int i = getNumQueuedJobs(); --i >= 0;)
    {
        std::optional<juce::URL> queued;

        {
            const juce::ScopedLock sl (jobsLock);

            // The lock is released between steps and the worker may have taken jobs meanwhile, so
            // the index is checked again.
            if (i < jobs.size())
                queued.emplace (jobs.getReference (i).url);
        }

        if (queued.has_value() && queued->toString (true) == key)
            return;
    }

    {
        const juce::ScopedLock sl (jobsLock);
        jobs.add ({ url, kind, tag });
    }

    // A running worker takes no second job; the timer starts it again once it has ended.
    if (isThreadRunning())
        startTimer (100);
    else
        startThread();
}

int API_Adaptor::getNumQueuedJobs() const
{
    const juce::ScopedLock sl (jobsLock);
    return jobs.size();
}

// Works off one job and ends. The timer started here notices the end and starts the thread for the
// next job.
void API_Adaptor::run()
{
    startTimer (100);
    workerCancellation.reset (threadShouldExit());

    std::optional<ApiJob> next;

    {
        const juce::ScopedLock sl (jobsLock);

        if (jobs.isEmpty())
            return;

        // Copying and removing under one lock keeps the job intact while other threads add to the
        // queue.
        next.emplace (jobs.getReference (0));
        jobs.remove (0);
    }

    const auto& job = *next;

    if (job.kind == postJob)
    {
        const auto text = WebService::send (job.url, queuedPostTimeoutMs,
                                            juce::URL::ParameterHandling::inPostData, &workerCancellation);

        // Asked to stop (destruction, or a newer request superseding this one): no reply.
        if (threadShouldExit())
            return;

        handleResponse (job.url, text);
    }
    else if (job.kind == downloadJob)
    {
        startDownload (job.url, job.tag);
    }
    else if (job.kind == crashLogJob)
    {
        uploadCrashLog (job.url);

        if (threadShouldExit())
            return;
    }

    // Reached after a download was started too; an empty queue or an exit request returns earlier,
    // without a message.
    sendChangeMessage();
}

void API_Adaptor::exitSignalSent()
{
    // Threads blocked in a post cannot poll the exit flag, so the signal is passed on to the
    // cancellation given to send.
    workerCancellation.cancel();
}

void API_Adaptor::stopWorker()
{
    // Not stopThread: a worker that does not end in time must never be killed.
    signalThreadShouldExit();
    // May return with the worker still running, if it has not ended after 10000 ms.
    waitForThreadToExit (10000);
}

void API_Adaptor::timerCallback()
{
    // The timer keeps ticking while the worker is busy, and the queue is looked at on the first
    // tick after it ended.
    if (isThreadRunning())
        return;

    stopTimer();
    startQueuedJobs();
}

void API_Adaptor::startQueuedJobs()
{
    if (getNumQueuedJobs() > 0)
        startThread();

    pruneResponses();
}

//==============================================================================
// Requests

ApiResponse API_Adaptor::request (const juce::URL& url, bool synchronous)
{
    if (! canReach (url))
        return {};

    if (! synchronous)
    {
        enqueue (url, postJob, {});
        return {};
    }

    // The reply is stored before the change message goes out, so listeners find it in the cache.
    handleResponse (url, WebService::send (url, synchronousPostTimeoutMs));
    sendChangeMessage();
    return findResponse (url);
}

// Bypasses the queue and the cache and blocks the caller; an address that cannot be reached gives
// an empty tree of the asked type.
juce::ValueTree API_Adaptor::postAndParse (const juce::URL& url, int timeoutMs, const juce::Identifier& treeType) const
{
    juce::ValueTree tree (treeType);

    if (canReach (url))
        JsonToJuceReader::parse (WebService::send (url, timeoutMs), tree);

    return tree;
}

//==============================================================================
// Reply cache

void API_Adaptor::handleResponse (const juce::URL& url, const juce::String& text)
{
    if (text.startsWith ("file"))
        return;

    ApiResponse reply;
    reply.url = juce::URL (url);
    reply.text = text;
    JsonToJuceReader::parse (text, reply.tree);
    storeResponse (reply);
}

void API_Adaptor::storeResponse (const ApiResponse& reply)
{
    auto stored = reply;
    stored.receivedAt = millisecondClock();
    // Without parameters: a reply for id 4 replaces one for id 3 from the same path.
    const auto address = stored.url.toString (false);

    const juce::ScopedLock sl (responsesLock);

    // Runs backwards so that a removal does not shift entries still to be visited.
    for (int i = responses.size(); --i >= 0;)
        if (responses.getReference (i).url.toString (false) == address)
            responses.remove (i);

    responses.add (std::move (stored));
}

ApiResponse API_Adaptor::findResponse (const juce::URL& url) const
{
    const auto address = url.toString (false);
    const juce::ScopedLock sl (responsesLock);

    for (int i = responses.size(); --i >= 0;)
        if (responses.getReference (i).url.toString (false) == address)
            return responses.getReference (i);

    return {};
}

void API_Adaptor::removeResponse (const ApiResponse& reply)
{
    // Compares with parameters, unlike storeResponse, so a newer reply to the same path with other
    // fields is left in place.
    const auto full = reply.url.toString (true);
    const juce::ScopedLock sl (responsesLock);

    for (int i = responses.size(); --i >= 0;)
        if (responses.getReference (i).url.toString (true) == full)
            responses.remove (i);
}

void API_Adaptor::pruneResponses()
{
    const auto now = millisecondClock();
    const juce::ScopedLock sl (responsesLock);

    for (int i = responses.size(); --i >= 0;)
        if ((juce::uint32) (now - responses.getReference (i).receivedAt) > replyLifetimeMs)
            responses.remove (i);
}

ApiResponse API_Adaptor::getResponse (int index) const
{
    const juce::ScopedLock sl (responsesLock);
    return getResponseUnlocked (index);
}

ApiResponse API_Adaptor::getResponseUnlocked (int index) const
{
    // An index of -1 or one equal to the size yields an empty reply.
    return juce::isPositiveAndBelow (index, responses.size()) ? responses.getReference (index) : ApiResponse();
}

int API_Adaptor::getNumResponses() const
{
    const juce::ScopedLock sl (responsesLock);
    return responses.size();
}

juce::Array<ApiResponse> API_Adaptor::getAllResponses() const
{
    const juce::ScopedLock sl (responsesLock);
    // The copy is made before the lock is released, so the caller can walk through it without
    // holding the lock.
    return responses;
}
