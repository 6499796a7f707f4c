// The web client's downloads: queued as jobs of their own, run by WebDownload tasks (at most
// maxDownloads at once) and reported through the reply cache.

#include "online/API_Adaptor.h"

#include "core/SharedConstants.h"
#include "online/LinkToLocalFile.h"

// Takes a web link to a file on disk in two stages: the guards here queue a job that carries the
// target path, and startDownload turns a URL and path into a WebDownload kept in a list under
// downloadsLock. The task reports back through progress and finished, which update
// downloadPercent, store a reply and broadcast a change. A target that already exists is left
// alone, with no new reply.
void API_Adaptor::downloadToFile (const juce::URL& url, const juce::File& target)
{
    if (target == juce::File() || target.existsAsFile())
        return;

    if (! canReach (url))
        return;

    const auto folder = target.getParentDirectory();

    if (! folder.isDirectory() && ! folder.createDirectory())
        return;

    enqueue (url, downloadJob, target.getFullPathName());
}

void API_Adaptor::downloadToCache (const juce::URL& link)
{
    if (link.isEmpty())
        return;

    const auto target = linkToLocalFile (link);

    if (target == juce::File())
        return;

    downloadsFolder.createDirectory();
    downloadToFile (link, target);
}

void API_Adaptor::startDownload (const juce::URL& url, const juce::String& targetPath)
{
    auto task = std::make_unique<WebDownload> (url, juce::File (targetPath), *this);

    const juce::ScopedLock sl (downloadsLock);
    int slot = -1;

    // The first slot that is empty or holds a finished task is reused; set then deletes the old
    // task as it puts the new one in.
    for (int i = 0; i < downloads.size(); ++i)
    {
        if (downloads[i] == nullptr || downloads[i]->isFinished())
        {
            slot = i;
            break;
        }
    }

    // Every slot busy: the download is abandoned and never reports.
    if (slot < 0 && downloads.size() >= maxDownloads)
        return;

    auto* started = task.release();

    if (slot >= 0)
        downloads.set (slot, started, true);
    else
        downloads.add (started);

    started->start();
}

bool API_Adaptor::isDownloading (const juce::String& path) const
{
    const juce::ScopedLock sl (downloadsLock);

    for (auto* task : downloads)
        if (task != nullptr && ! task->isFinished() && (path.isEmpty() || task->getTargetFile().getFullPathName() == path))
            return true;

    return false;
}

void API_Adaptor::progress (WebDownload*, juce::int64 bytesDownloaded, juce::int64 totalLength)
{
    // 512 of 2048 bytes gives 25. A negative length, meaning unknown, shows 0, while an empty file
    // counts as complete at 100.
    if (totalLength > 0)
        downloadPercent = (int) (bytesDownloaded * 100 / totalLength);
    else
        downloadPercent = totalLength == 0 ? 100 : 0;
}

void API_Adaptor::finished (WebDownload* download, bool success)
{
    const auto target = download->getTargetFile();

    ApiResponse reply;
    // The reply carries the local file's URL, not the web link, so listeners match it by target.
    reply.url = juce::URL (target);
    reply.text = target.getFullPathName();
    reply.code = success ? 0 : (juce::int32) ApiResponse::downloadFailed;

    if (! success)
        reply.tree.setProperty ("error", download->getFailureReason(), nullptr);

    storeResponse (reply);

    downloadPercent = 0;
    sendChangeMessage();
}
