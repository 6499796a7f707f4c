#include "online/API_AdaptorDownloads.h"

#include "core/SharedConstants.h"

namespace
{
juce::String sanitisedName (const juce::String& text, int maxLength)
{
    auto name = text.retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_.");
    while (name.startsWith ("."))
        name = name.substring (1);
    return name.substring (juce::jmax (0, name.length() - maxLength));
}
} // namespace

juce::File linkToLocalFile (const juce::URL& link)
{
    const auto full = link.toString (true);
    if (full.isEmpty())
        return {};

    auto host = sanitisedName (link.getDomain(), 64);
    if (host.isEmpty())
        host = "web";
    const auto hash = juce::String::toHexString (full.hashCode64());
    auto fileName = sanitisedName (link.getFileName(), 80);
    return downloadsFolder.getChildFile (host).getChildFile (hash + "_" + (fileName.isEmpty() ? juce::String ("download") : fileName));
}

//==============================================================================
struct WebDownloadCache::Download : public juce::URL::DownloadTaskListener
{
    Download (WebDownloadCache& ownerToUse, const juce::File& target) : owner (ownerToUse), file (target), alive (owner.alive) {}

    void finished (juce::URL::DownloadTask* task, bool success) override
    {
        const auto status = task->statusCode();
        std::weak_ptr<bool> weakAlive = alive;
        juce::MessageManager::callAsync ([weakAlive, this, success, status]
        {
            if (weakAlive.lock() != nullptr)
                owner.downloadFinished (this, success, status);
        });
    }

    WebDownloadCache& owner;
    juce::File file;
    std::shared_ptr<bool> alive;
    std::unique_ptr<juce::URL::DownloadTask> task;
};

WebDownloadCache::WebDownloadCache() : alive (std::make_shared<bool> (true)) {}

WebDownloadCache::~WebDownloadCache()
{
    alive.reset();
    stopDownloads();
}

void WebDownloadCache::downloadToCache (const juce::URL& link)
{
    const auto file = linkToLocalFile (link);
    if (file == juce::File())
        return;

    file.getParentDirectory().createDirectory();

    auto download = std::make_unique<Download> (*this, file);
    download->alive = alive;
    auto source = link;
    download->task = source.downloadToFile (file, juce::URL::DownloadTaskOptions().withListener (download.get()));
    if (download->task != nullptr)
        downloads.push_back (std::move (download));
}

bool WebDownloadCache::isBusy() const
{
    for (auto& d : downloads)
        if (d->task != nullptr && ! d->task->isFinished())
            return true;
    return false;
}

void WebDownloadCache::stopDownloads()
{
    // Deleting a task stops its thread and waits for it.
    downloads.clear();
}

void WebDownloadCache::downloadFinished (Download* download, bool success, int status)
{
    auto it = std::find_if (downloads.begin(), downloads.end(), [download] (auto& d) { return d.get() == download; });
    if (it == downloads.end())
        return;

    const auto file = download->file;
    downloads.erase (it);

    if (success && (status == 0 || (status >= 200 && status < 300)) && file.existsAsFile())
    {
        Entry entry;
        entry.code = status;
        entry.text = file.getFullPathName();
        entry.requestUrl = juce::URL (file).toString (false);
        entry.arrivalMs = juce::Time::getMillisecondCounter();
        std::lock_guard<std::mutex> lock (cacheLock);
        entries.push_back (entry);
    }
    else
    {
        file.deleteFile(); // an error page or a broken transfer is no cached copy
    }

    sendChangeMessage();
}

int WebDownloadCache::getNumResponses() const
{
    std::lock_guard<std::mutex> lock (cacheLock);
    return (int) entries.size();
}

std::vector<WebDownloadCache::Entry> WebDownloadCache::getResponses() const
{
    std::lock_guard<std::mutex> lock (cacheLock);
    return entries;
}

void WebDownloadCache::pruneResponses (juce::uint32 maxAgeMs)
{
    const auto now = juce::Time::getMillisecondCounter();
    std::lock_guard<std::mutex> lock (cacheLock);
    entries.erase (std::remove_if (entries.begin(), entries.end(),
                                   [now, maxAgeMs] (const Entry& e) { return now - e.arrivalMs > maxAgeMs; }),
                   entries.end());
}

void WebDownloadCache::removeResponse (const Entry& entry)
{
    std::lock_guard<std::mutex> lock (cacheLock);
    entries.erase (std::remove_if (entries.begin(), entries.end(),
                                   [&entry] (const Entry& e) { return e.requestUrl == entry.requestUrl; }),
                   entries.end());
}
