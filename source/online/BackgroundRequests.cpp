/*
 * Sends queued web requests one after another on a thread of its own. add queues a request under
 * the lock, wakes the loop and starts the thread if needed. run takes the front request, sends it
 * with the lock released and posts the answer to the message thread. The destructor sets the exit
 * flag before it cancels and signals, so the woken loop ends.
 */
#include "online/BackgroundRequests.h"

#include <optional>

BackgroundRequests::BackgroundRequests()
    : juce::Thread ("API requests")
{
}

BackgroundRequests::~BackgroundRequests()
{
    signalThreadShouldExit();
    cancellation.cancel();
    wakeUp.signal();

    // The cancelled request ends at once; a thread that does not must never be killed.
    if (! waitForThreadToExit (10000))
        waitForThreadToExit (-1);
}

void BackgroundRequests::add (Request request)
{
    {
        const juce::ScopedLock sl (lock);
        queue.push_back (std::move (request));
    }

    wakeUp.signal();

    if (! isThreadRunning())
        startThread();
}

int BackgroundRequests::getNumPending() const
{
    const juce::ScopedLock sl (lock);
    return (int) queue.size() + inFlight;
}

void BackgroundRequests::run()
{
    while (! threadShouldExit())
    {
        std::optional<Request> next;

        {
            const juce::ScopedLock sl (lock);

            if (! queue.empty())
            {
                next.emplace (std::move (queue.front()));
                queue.pop_front();
                inFlight = 1;
            }
        }

        if (! next.has_value())
        {
            // The event keeps a signal given after the queue was checked, so a request added in
            // between still ends this wait.
            wakeUp.wait (-1);
            continue;
        }

        cancellation.reset (threadShouldExit());
        const auto answer = WebService::send (next->url, next->timeoutMs, next->handling, &cancellation);

        if (threadShouldExit())
            return;

        if (next->onAnswer != nullptr)
            juce::MessageManager::callAsync ([callback = std::move (next->onAnswer), answer] { callback (answer); });

        const juce::ScopedLock sl (lock);
        inFlight = 0;
    }
}
