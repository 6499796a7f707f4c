#include "online/WebDownload.h"

#include "online/WebService.h"

WebDownload::WebDownload (const juce::URL& sourceToUse, const juce::File& targetToUse, Listener& listenerToUse)
    : juce::Thread ("Web download"),
      source (sourceToUse),
      target (targetToUse),
      listener (listenerToUse),
      stream (sourceToUse, false)
{
    stream.withConnectionTimeout (stallTimeoutMs);
    stream.withNumRedirectsToFollow (WebService::maxRedirects);
}

WebDownload::~WebDownload()
{
    signalThreadShouldExit();
    stream.cancel();
    waitForThreadToExit (-1);
}

void WebDownload::start()
{
    if (WebService::isAcceptedAddress (source))
        startThread();
    else
        hasFinished = true;
}

void WebDownload::run()
{
    // Hidden, with an extension of its own (so no folder scan takes a partial file for a finished
    // one) and a name of its own (so two downloads of one target never share it).
    const auto tag = juce::String::toHexString (juce::Time::getHighResolutionTicks()
                                                ^ (juce::int64) (juce::pointer_sized_int) this);
    const auto partial = target.getParentDirectory()
                               .getNonexistentChildFile ("." + target.getFileName() + "." + tag, ".part", false);

    juce::TemporaryFile temporary (target, partial);
    const auto success = transfer (partial) && ! threadShouldExit() && temporary.overwriteTargetFileWithTemporary();

    if (! threadShouldExit())
        listener.finished (this, success);

    hasFinished = true;
}

bool WebDownload::transfer (const juce::File& partial)
{
    if (! stream.connect (nullptr) || threadShouldExit())
        return false;

    const auto status = stream.getStatusCode();

    if (status < 200 || status > 299)
        return false;

    juce::FileOutputStream out (partial);

    if (! out.openedOk())
        return false;

    const auto total = stream.getTotalLength();
    juce::int64 downloaded = 0;
    juce::HeapBlock<char> buffer (32768);

    while (! threadShouldExit() && ! stream.isExhausted())
    {
        listener.progress (this, downloaded, total);

        const auto n = stream.read (buffer.get(), 32768);

        if (n <= 0)
            break;

        if (! out.write (buffer.get(), (size_t) n))
            return false;

        downloaded += n;

        if (total >= 0 && downloaded >= total)
            break;
    }

    out.flush();

    return ! threadShouldExit()
        && ! stream.isError()
        && out.getStatus().wasOk()
        && (total < 0 || downloaded == total);
}
