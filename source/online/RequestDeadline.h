#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

/** Holds a web request to its deadline: while one exists, the stream it watches is cancelled
    once the time given has passed, whatever the stream is doing then (connecting, waiting for
    headers, reading a reply that trickles in). One watchdog thread serves every deadline of the
    process; it runs only while some deadline is open.

    Create it on the thread that runs the request, after the stream and before connecting; the
    destructor ends the watch (waiting, if need be, for a cancellation in progress), so the
    stream may go straight after it. */
class RequestDeadline
{
public:
    RequestDeadline (juce::WebInputStream& stream, int timeoutMs);
    ~RequestDeadline();

    /** True once the deadline passed and the stream was cancelled for it. */
    bool hasPassed() const noexcept   { return passed.load(); }

private:
    class Watchdog;

    juce::SharedResourcePointer<Watchdog> watchdog;
    juce::WebInputStream& stream;
    const juce::uint32 deadlineMs;
    std::atomic<bool> passed { false };

    JUCE_DECLARE_NON_COPYABLE (RequestDeadline)
};
