#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

/** One download of an address into a file, on its own thread ("Web download").

    The transfer lands in a hidden partial file beside the target, which replaces the target only
    when the transfer completed (a 2xx answer, every announced byte, no error); otherwise the
    target is left as it was and the download counts as failed. A transfer that receives nothing
    for stallTimeoutMs is given up. Deleting the object cancels a running transfer and waits for
    its thread; a cancelled download reports nothing.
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

    /** Prepares the download (a GET of the address with its parameters in the query string);
        nothing is sent before start. */
    WebDownload (const juce::URL& source, const juce::File& target, Listener& listener);
    ~WebDownload() override;

    void start();

    /** True once the transfer has ended and its report has been made. Any thread. */
    bool isFinished() const noexcept     { return hasFinished.load(); }

    const juce::File& getTargetFile() const noexcept   { return target; }
    const juce::URL& getSource() const noexcept        { return source; }

private:
    void run() override;
    bool transfer (const juce::File& partial);

    const juce::URL source;
    const juce::File target;
    Listener& listener;
    juce::WebInputStream stream;
    std::atomic<bool> hasFinished { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WebDownload)
};
