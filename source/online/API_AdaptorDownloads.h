#pragma once

#include <juce_events/juce_events.h>

#include <memory>
#include <mutex>
#include <vector>

/** The local cache file for a web link, under the data root's "Downloads" folder. The same link
    always maps to the same file; the name is made from the link's host and a hash of the whole
    link plus its (sanitised) file name, so no link can point outside the folder. */
juce::File linkToLocalFile (const juce::URL& link);

/** Downloads of web links into the local cache, for the views that show downloaded media.

    A finished download becomes a cache entry whose request URL is the local file's "file" URL
    and whose text is the file's full path; listeners then get a change message on the message
    thread. The framework's download thread does the transfer.
*/
class WebDownloadCache : public juce::ChangeBroadcaster
{
public:
    struct Entry
    {
        int code = 0;                 // HTTP status of the download (0 when unknown)
        juce::String text;            // local file path
        juce::String requestUrl;      // the local file's "file" URL
        juce::uint32 arrivalMs = 0;   // millisecond counter when it arrived
    };

    WebDownloadCache();
    ~WebDownloadCache() override;

    /** Maps the link to its cache file, creates the folder and starts the download into it. */
    void downloadToCache (const juce::URL& link);

    /** True while a download is running. */
    bool isBusy() const;

    /** Cancels the running downloads (their files are left incomplete and get no entry). */
    void stopDownloads();

    int getNumResponses() const;
    std::vector<Entry> getResponses() const;

    /** Removes entries older than maxAgeMs. */
    void pruneResponses (juce::uint32 maxAgeMs = 5000);

    /** Removes every entry with that entry's request URL. */
    void removeResponse (const Entry& entry);

private:
    struct Download;
    void downloadFinished (Download* download, bool success, int status);

    mutable std::mutex cacheLock;
    std::vector<Entry> entries;
    std::vector<std::unique_ptr<Download>> downloads;   // message thread only
    std::shared_ptr<bool> alive;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WebDownloadCache)
};
