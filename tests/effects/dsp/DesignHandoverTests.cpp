/*
 * Checks the handover of heap-allocated designs between an offering and a taking side by counting
 * live objects, first step by step on one thread, then with two threads racing. The taking side
 * owns what it takes as a raw pointer and returns its previous design instead of deleting it.
 */
#include <gtest/gtest.h>

#include "effects/dsp/DesignHandover.h"

#include <atomic>
#include <memory>
#include <thread>

namespace
{
// Atomic because the taker thread destroys its last design while the main thread creates and frees
// others.
std::atomic<int> liveDesigns { 0 };

struct CountedDesign
{
    explicit CountedDesign (int v) : value (v) { ++liveDesigns; }
    ~CountedDesign() { --liveDesigns; }
    int value;
};

using Handover = Dsp::DesignHandover<CountedDesign>;
} // namespace

TEST (DesignHandover, TheNewestOfferIsTakenAndTheReplacedDesignIsFreedByTheOfferingSide)
{
    {
        Handover handover;
        std::unique_ptr<CountedDesign> current;

        handover.offer (std::make_unique<CountedDesign> (1));
        handover.offer (std::make_unique<CountedDesign> (2));   // replaces 1, never taken
        EXPECT_EQ (liveDesigns.load(), 1);

        auto* next = handover.take();
        ASSERT_NE (next, nullptr);
        EXPECT_EQ (next->value, 2);
        handover.giveBack (current.release());   // nothing to give back yet
        current.reset (next);

        handover.offer (std::make_unique<CountedDesign> (3));
        next = handover.take();
        ASSERT_NE (next, nullptr);
        // Releasing first leaves current empty, so the reset below deletes nothing on the taking
        // side.
        handover.giveBack (current.release());
        current.reset (next);
        EXPECT_EQ (liveDesigns.load(), 2) << "design 2 waits to be freed off the taking side";

        // The next offer frees what came back.
        handover.offer (std::make_unique<CountedDesign> (4));
        // Designs 3 (current) and 4 (on offer) remain; 2 is gone.
        EXPECT_EQ (liveDesigns.load(), 2);
        EXPECT_EQ (handover.withdraw()->value, 4);
        EXPECT_EQ (handover.take(), nullptr);
    }
}

TEST (DesignHandover, ConcurrentOffersAndTakesLoseAndLeakNothing)
{
    liveDesigns = 0;
    {
        Handover handover;
        std::atomic<bool> done { false };
        // Needs no atomic: only the taker writes it, and it is read after join.
        int taken = 0;

        std::thread taker ([&] {
            std::unique_ptr<CountedDesign> current;
            int lastValue = -1;

            while (! done.load())
            {
                if (auto* next = handover.take())
                {
                    // Gaps are fine, since an offer may replace an untaken one; a repeat or step
                    // back fails.
                    EXPECT_GT (next->value, lastValue) << "designs arrive in the order offered";
                    lastValue = next->value;
                    handover.giveBack (current.release());
                    current.reset (next);
                    ++taken;
                }
            }
        });

        for (int i = 0; i < 20000; ++i)
            handover.offer (std::make_unique<CountedDesign> (i));

        // Setting done earlier could stop the taker before it took anything.
        while (handover.hasWaitingDesign())
            handover.collect();

        done = true;
        taker.join();
        EXPECT_GT (taken, 0);
    }

    // Checked after the taker's current and the handover are both destroyed.
    EXPECT_EQ (liveDesigns.load(), 0);
}
