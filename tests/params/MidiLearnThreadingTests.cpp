#include "ParamTestHelpers.h"
#include "support/AllocationCounter.h"
#include "support/TestHelpers.h"

#include "core/AudioCallbackScope.h"
#include "params/MidiParam.h"
#include "support/ScopedHook.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using fervor::test::HostProcessor;
using fervor::test::HostRecorder;
using juce::MidiMessage;

TEST (MidiLearnThreading, CountingSeesAnAllocation)
{
    fervor::test::ScopedAllocationCount allocations;
    auto* p = new int (3);
    fervor::test::escape (p);   // an optimiser may not drop the pair
    delete p;
    EXPECT_EQ (allocations.count(), 1);
}

TEST (MidiLearnThreading, LearningAndMatchingOnAnAudioThreadNeitherAllocateNorRace)
{
    const fervor::test::ScopedHook quietNotices (MidiLearner::noticeShower, [] (const juce::String&) {});

    HostProcessor host;
    auto* param = host.add (new MidiParam ("Cutoff", { 0.0f, 1.0f }));
    auto* alias = host.add (new MidiParam (*param));
    HostRecorder recorder (host);

    constexpr int numBlocks = 400;
    std::vector<juce::MidiBuffer> blocks;
    blocks.push_back (fervor::test::midiBuffer ({ MidiMessage::controllerEvent (1, 74, 10) }));   // learned

    for (int i = 1; i < numBlocks; ++i)
        blocks.push_back (fervor::test::midiBuffer ({ MidiMessage::pitchWheel (1, 100),
                                                      MidiMessage::controllerEvent (1, 74, i % 128),
                                                      MidiMessage::noteOn (1, 60, (juce::uint8) 100) }));

    param->startLearning();

    std::atomic<bool> audioDone { false };
    std::atomic<int> allocationsOnAudioThread { 0 };
    std::atomic<int> blocksDone { 0 }, roundsDone { 0 };

    // The two threads run side by side: each block is followed by at least one round of the
    // message thread's work before the next block starts, and each round by at least one block.
    std::thread audio ([&]
    {
        for (int i = 0; i < numBlocks; ++i)
        {
            const auto roundsBefore = roundsDone.load();
            {
                fervor::test::ScopedAllocationCount allocations;
                param->processMidi (blocks[(size_t) i], {}, param->getValue());
                param->advanceModulation (64);
                allocationsOnAudioThread += allocations.count();
            }
            ++blocksDone;

            while (roundsDone.load() == roundsBefore)
                std::this_thread::yield();
        }

        audioDone = true;
    });

    // Meanwhile the message thread takes the learned entry over, delivers host notifications and
    // gestures, and reads and changes the map.
    int round = 0;
    while (! audioDone.load())
    {
        const auto blocksBefore = blocksDone.load();
        (void) param->getEntries();
        param->setFine (MidiMessage::noteOn (1, 60, (juce::uint8) 1), (++round % 2) == 0);

        if (round == 20)
            alias->saveMap (MidiMapEntry (MidiMessage::noteOn (1, 60, (juce::uint8) 1), {}));

        ++roundsDone;
        fervor::test::pumpUntil ([&] { return blocksDone.load() > blocksBefore || audioDone.load(); });
    }

    audio.join();
    fervor::test::pumpUntil ([&] { return param->getSettings().getChildWithName ("Cutoff").isValid()
                                          && ! param->isInGesture()
                                          && recorder.count (HostRecorder::Event::gestureBegin)
                                                 == recorder.count (HostRecorder::Event::gestureEnd); }, 2000);

    EXPECT_EQ (allocationsOnAudioThread.load(), 0);
    EXPECT_FALSE (param->isLearning());
    ASSERT_GE (param->getNumEntries(), 1);
    EXPECT_TRUE (param->getEntries()[0].message.isController());
    EXPECT_TRUE (param->getSettings().getChildWithName ("Cutoff").getChildWithName ("midiMap").isValid());
    EXPECT_GT (recorder.count (HostRecorder::Event::valueChange), 0);
    EXPECT_EQ (recorder.count (HostRecorder::Event::gestureBegin), recorder.count (HostRecorder::Event::gestureEnd));

}

TEST (MidiLearnThreading, ChangesInsideAnAudioCallbackOnTheMessageThreadPostNothing)
{
    // Some hosts render offline on their message thread. Values changed inside the callback there
    // must take the deferred path, as on an audio thread: a change message per parameter would
    // fill the message queue, which grows (allocates) while no message loop runs.
    HostProcessor host;
    std::vector<MidiParam*> params;

    for (int i = 0; i < 3000; ++i)
        params.push_back (host.add (new MidiParam ("P" + juce::String (i), { 0.0f, 1.0f })));

    struct Counter : juce::ChangeListener
    {
        int changes = 0;
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changes; }
    } counter;

    for (auto* p : params)
        p->addChangeListener (&counter);

    int allocations = -1;
    {
        const AudioCallbackScope callback;
        const fervor::test::ScopedAllocationCount counted;

        for (auto* p : params)
            p->setPlainValue (0.5f);

        allocations = counted.count();
    }

    EXPECT_EQ (allocations, 0);
    EXPECT_TRUE (fervor::test::pumpUntil ([&] { return counter.changes == (int) params.size(); }));

    for (auto* p : params)
        p->removeChangeListener (&counter);
}
