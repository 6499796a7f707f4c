#include "online/WebDownload.h"

#include "core/SharedConstants.h"
#include "online/WebService.h"

#include <optional>

namespace
{
juce::String sizeText (juce::int64 bytes)
{
    return juce::String (bytes / (1024 * 1024)) + " MB";
}

bool hasExtensionIn (const juce::File& file, const juce::StringArray& extensions)
{
    for (const auto& e : extensions)
        if (file.hasFileExtension (e))
            return true;

    return false;
}
} // namespace

juce::int64 WebDownload::maxBytesFor (const juce::File& file)
{
    static const juce::StringArray installerExtensions { ".deb", ".rpm", ".exe", ".msi", ".dmg", ".pkg", ".zip", ".appimage" };

    if (hasExtensionIn (file, imageFileExtensions))
        return maxPictureBytes;

    if (hasExtensionIn (file, audioFileExtensions))
        return maxAudioBytes;

    if (file.hasFileExtension (".fx"))
        return maxPresetBytes;

    if (hasExtensionIn (file, installerExtensions))
        return maxInstallerBytes;

    return maxOtherBytes;
}

WebDownload::WebDownload (const juce::URL& sourceToUse, const juce::File& targetToUse, Listener& listenerToUse,
                          juce::int64 maxBytesToAccept)
    : juce::Thread ("Web download"),
      source (sourceToUse),
      target (targetToUse),
      maxBytes (maxBytesToAccept > 0 ? maxBytesToAccept : maxBytesFor (targetToUse)),
      listener (listenerToUse)
{
}

WebDownload::~WebDownload()
{
    signalThreadShouldExit();

    {
        const juce::ScopedLock sl (streamLock);
        cancelled = true;

        if (stream != nullptr)
            stream->cancel();
    }

    waitForThreadToExit (-1);
}

void WebDownload::start()
{
    if (WebService::isAcceptedAddress (source))
        startThread();
    else
        hasFinished = true;
}

juce::String WebDownload::getFailureReason() const
{
    const juce::ScopedLock sl (reasonLock);
    return failureReason;
}

bool WebDownload::fail (const juce::String& reason)
{
    const juce::ScopedLock sl (reasonLock);
    failureReason = reason;
    return false;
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
    auto success = transfer (partial) && ! threadShouldExit();

    // Hang up at once: a transfer given up (too large, refused, broken off) must not leave the
    // server sending into an open connection until this object goes.
    {
        const juce::ScopedLock sl (streamLock);
        stream.reset();
    }

    if (success && ! temporary.overwriteTargetFileWithTemporary())
        success = fail ("\"" + target.getFileName() + "\" could not be written.");

    if (! threadShouldExit())
        listener.finished (this, success);

    hasFinished = true;
}

juce::WebInputStream* WebDownload::openStream (const juce::URL& address)
{
    const juce::ScopedLock sl (streamLock);

    if (cancelled)
        return nullptr;

    stream = std::make_unique<juce::WebInputStream> (address, false);
    stream->withConnectionTimeout (stallTimeoutMs);
    stream->withNumRedirectsToFollow (0);
    return stream.get();
}

bool WebDownload::transfer (const juce::File& partial)
{
    const auto name = target.getFileName();
    std::optional<juce::URL> address (source);   // replaced by construction (see WebService::send)
    juce::WebInputStream* in = nullptr;

    for (int hop = 0;; ++hop)
    {
        in = openStream (*address);

        if (in == nullptr || ! in->connect (nullptr) || threadShouldExit())
            return fail ("The download of \"" + name + "\" could not connect.");

        const auto status = in->getStatusCode();

        if (! WebService::isRedirect (status))
        {
            if (status < 200 || status > 299)
                return fail ("The download of \"" + name + "\" was refused (HTTP " + juce::String (status) + ").");

            break;
        }

        const auto next = WebService::redirectTarget (*address, status, in->getResponseHeaders()["Location"]);

        if (next.isEmpty() || hop >= WebService::maxRedirects)
            return fail ("The download of \"" + name + "\" was redirected to an address that is not followed.");

        address.emplace (next.toString (true));
    }

    const auto total = in->getTotalLength();

    if (total > maxBytes)
        return fail ("\"" + name + "\" is larger than the " + sizeText (maxBytes) + " allowed for its kind.");

    juce::FileOutputStream out (partial);

    if (! out.openedOk())
        return fail ("\"" + name + "\" could not be written.");

    // Read in large pieces: the framework's stream keeps what arrived in one block, and every read
    // copies what stays in it to a new block, so small reads of a fast transfer cost a copy of
    // the whole backlog each. A piece larger than the backlog empties it at once.
    constexpr int pieceBytes = 1024 * 1024;
    juce::int64 downloaded = 0;
    juce::HeapBlock<char> buffer (pieceBytes);

    while (! threadShouldExit() && ! in->isExhausted())
    {
        listener.progress (this, downloaded, total);

        const auto n = in->read (buffer.get(), pieceBytes);

        if (n <= 0)
            break;

        downloaded += n;

        // Without a length announced, the limit holds all the same.
        if (downloaded > maxBytes)
            return fail ("\"" + name + "\" is larger than the " + sizeText (maxBytes) + " allowed for its kind.");

        if (! out.write (buffer.get(), (size_t) n))
            return fail ("\"" + name + "\" could not be written.");

        if (total >= 0 && downloaded >= total)
            break;
    }

    out.flush();

    if (threadShouldExit())
        return false;

    if (in->isError() || (total >= 0 && downloaded != total))
        return fail ("The download of \"" + name + "\" broke off.");

    return out.getStatus().wasOk() || fail ("\"" + name + "\" could not be written.");
}
