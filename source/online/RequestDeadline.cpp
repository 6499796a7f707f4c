/*
 * Cancels web requests that outlast their allowed time. Each RequestDeadline enters itself in the
 * shared Watchdog's list on construction and leaves it on destruction. The watchdog's thread
 * sleeps until the nearest deadline, or until an addition wakes it, and cancels the streams that
 * are due. One lock guards the list, and cancellations run while it is held.
 */
#include "online/RequestDeadline.h"

#include <algorithm>
#include <vector>

/** The process's one thread that cancels requests at their deadlines. */
class RequestDeadline::Watchdog : private juce::Thread
{
public:
    Watchdog() : juce::Thread ("Web request deadlines") {}

    ~Watchdog() override
    {
        signalThreadShouldExit();
        wake.signal();
        stopThread (-1);
    }

    void add (RequestDeadline& deadline)
    {
        {
            const juce::ScopedLock sl (lock);
            open.push_back (&deadline);
        }

        if (! isThreadRunning())
            startThread();

        // The event stays set until a wait consumes it, so a deadline added after run has scanned
        // the list but before it waits still brings a new scan.
        wake.signal();
    }

    void remove (RequestDeadline& deadline)
    {
        // Under the lock that a cancellation holds: once this returns, nothing touches the stream.
        const juce::ScopedLock sl (lock);
        open.erase (std::remove (open.begin(), open.end(), &deadline), open.end());
    }

private:
    void run() override
    {
        while (! threadShouldExit())
        {
            int waitMs = -1;

            {
                const juce::ScopedLock sl (lock);
                const auto now = juce::Time::getMillisecondCounter();

                for (auto* deadline : open)
                {
                    if (deadline->passed.load())
                        continue;

                    // The unsigned difference read as signed stays right when the millisecond
                    // counter wraps: a deadline of 100 seen at 4294967196 gives 200 ms left.
                    const auto left = (int) (deadline->deadlineMs - now);

                    if (left <= 0)
                    {
                        deadline->passed = true;
                        deadline->stream.cancel();
                        continue;
                    }

                    waitMs = waitMs < 0 ? left : std::min (waitMs, left);
                }
            }

            wake.wait (waitMs);
        }
    }

    juce::CriticalSection lock;
    juce::WaitableEvent wake;
    std::vector<RequestDeadline*> open;
};

namespace
{
juce::uint32 deadlineFrom (int timeoutMs)
{
    return juce::Time::getMillisecondCounter() + (juce::uint32) std::max (0, timeoutMs);
}
} // namespace

RequestDeadline::RequestDeadline (juce::WebInputStream& streamToWatch, int timeoutMs)
    : stream (streamToWatch), deadlineMs (deadlineFrom (timeoutMs))
{
    watchdog->add (*this);
}

RequestDeadline::~RequestDeadline()
{
    watchdog->remove (*this);
}
