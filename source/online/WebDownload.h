#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

/** One download of an address into a file, on its own thread ("Web download").

    The transfer lands in a hidden partial file beside the target, which replaces the target only
    when the transfer completed (a 2xx answer, every announced byte, no error); otherwise the
    target is left as it was and the download counts as failed, with the reason in
    getFailureReason. A transfer that receives nothing for stallTimeoutMs is given up, and so is
    one larger than the limit of its kind (maxBytesFor the target), whether its length was
    announced or not. Redirects are followed as WebService::redirectTarget allows (never from
    https down to plain http). Deleting the object cancels a running transfer and waits for its
    thread; a cancelled download reports nothing.
*/
class WebDownload : private juce::Thread
{
public:
    /** Told from the download's thread. */
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void finished (WebDownload* download, bool success) = 0;
        virtual void progress (WebDownload* download, juce::int64 bytesDownloaded, juce::int64 totalLength) = 0;
    };

    static constexpr int stallTimeoutMs = 30000;

    /** The largest download of each kind, by the target's extension. */
    static constexpr juce::int64 maxPictureBytes   = 16 * 1024 * 1024;
    static constexpr juce::int64 maxAudioBytes     = 256 * 1024 * 1024;
    static constexpr juce::int64 maxPresetBytes    = 4 * 1024 * 1024;
    static constexpr juce::int64 maxInstallerBytes = 1024 * 1024 * 1024;
    static constexpr juce::int64 maxOtherBytes     = 64 * 1024 * 1024;

    /** The limit of the target's kind: pictures, audio, presets (".fx"), installers, anything else. */
    static juce::int64 maxBytesFor (const juce::File& target);

    /** Prepares the download (a GET of the address with its parameters in the query string);
        nothing is sent before start. The largest transfer accepted is maxBytes when it is
        positive, else the limit of the target's kind. */
    WebDownload (const juce::URL& source, const juce::File& target, Listener& listener, juce::int64 maxBytes = 0);
    ~WebDownload() override;

    void start();

    /** True once the transfer has ended and its report has been made. Any thread. */
    bool isFinished() const noexcept     { return hasFinished.load(); }

    /** Why a finished download failed, in words for the user; empty after a success. */
    juce::String getFailureReason() const;

    const juce::File& getTargetFile() const noexcept   { return target; }
    const juce::URL& getSource() const noexcept        { return source; }

private:
    void run() override;
    bool transfer (const juce::File& partial);
    bool fail (const juce::String& reason);

    /** Opens a stream to the address, or null when the download is being cancelled. */
    juce::WebInputStream* openStream (const juce::URL& address);

    const juce::URL source;
    const juce::File target;
    const juce::int64 maxBytes;
    Listener& listener;

    juce::CriticalSection streamLock;   // the stream in use, which the destructor may cancel
    std::unique_ptr<juce::WebInputStream> stream;
    bool cancelled = false;

    mutable juce::CriticalSection reasonLock;
    juce::String failureReason;
    std::atomic<bool> hasFinished { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WebDownload)
};
