#pragma once

#include "online/WebService.h"

#include <juce_events/juce_events.h>

#include <deque>
#include <functional>

/** The requests of a web client that the thread asking for them must not wait for, and that
    must neither wait behind nor be cancelled with the client's queued catalogue requests: the
    purchases, and the uploads whose answers nobody reads.

    One thread, "API requests", started on first use, sends them one at a time in the order they
    were added. Each answer (empty text when no answer came) goes to its request's callback on
    the message thread. Deleting the object cancels the request in flight and drops the others;
    their callbacks are never called.
*/
class BackgroundRequests : private juce::Thread
{
public:
    using AnswerCallback = std::function<void (const juce::String& answer)>;

    struct Request
    {
        juce::URL url;
        int timeoutMs = 20000;
        juce::URL::ParameterHandling handling = juce::URL::ParameterHandling::inPostData;
        AnswerCallback onAnswer;   ///< may be empty: the answer is then dropped
    };

    BackgroundRequests();
    ~BackgroundRequests() override;

    /** Queues the request and returns at once. Any thread. */
    void add (Request request);

    /** The requests not yet answered: queued, and the one in flight. */
    int getNumPending() const;

private:
    void run() override;

    juce::CriticalSection lock;
    std::deque<Request> queue;
    int inFlight = 0;
    juce::WaitableEvent wakeUp;
    WebService::Cancellation cancellation;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BackgroundRequests)
};
