// A change message asked for on the audio thread (or inside an audio callback that a host runs on
// its message thread) is only flagged there, and still reaches the listeners on the message thread.

#include "core/AudioCallbackScope.h"
#include "params/DeferredChangeMessage.h"
#include "support/AllocationCounter.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace
{
/** Many broadcasters at once: posting a change message for each would grow the message queue,
    which allocates, so the allocation count shows whether anything was posted. */
struct Broadcasters : juce::ChangeListener
{
    struct Entry
    {
        juce::ChangeBroadcaster broadcaster;
        DeferredChangeMessage message { broadcaster };
    };

    explicit Broadcasters (int count)
    {
        for (int i = 0; i < count; ++i)
        {
            entries.push_back (std::make_unique<Entry>());
            entries.back()->broadcaster.addChangeListener (this);
        }
    }

    ~Broadcasters() override
    {
        for (auto& e : entries)
            e->broadcaster.removeChangeListener (this);
    }

    int sendAllCountingAllocations()
    {
        const fervor::test::ScopedAllocationCount counted;

        for (auto& e : entries)
            e->message.send();

        return counted.count();
    }

    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changes; }

    std::vector<std::unique_ptr<Entry>> entries;
    std::atomic<int> changes { 0 };
};

constexpr int numBroadcasters = 3000;
} // namespace

TEST (DeferredChangeMessage, FromAnotherThreadOnlyFlagsAndArrivesOnTheMessageThread)
{
    Broadcasters b (numBroadcasters);
    int allocations = -1;
    std::thread ([&] { allocations = b.sendAllCountingAllocations(); }).join();

    EXPECT_EQ (allocations, 0);
    EXPECT_TRUE (fervor::test::pumpUntil ([&] { return b.changes.load() == numBroadcasters; }));
}

TEST (DeferredChangeMessage, OnTheMessageThreadSendsAtOnceExceptInsideAnAudioCallback)
{
    // dispatchPendingMessages delivers a change message that was sent and nothing else.
    Broadcasters b (1);
    auto& entry = *b.entries.front();

    entry.message.send();
    entry.broadcaster.dispatchPendingMessages();
    EXPECT_EQ (b.changes.load(), 1);

    {
        const AudioCallbackScope callback;
        entry.message.send();
    }

    entry.broadcaster.dispatchPendingMessages();
    EXPECT_EQ (b.changes.load(), 1) << "sent from inside the callback";
    EXPECT_TRUE (fervor::test::pumpUntil ([&] { return b.changes.load() == 2; }));
}
