#include "ParamTestHelpers.h"
#include "support/TestHelpers.h"

#include "params/MidiParam.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

// Heap allocations are counted while the calling thread has switched counting on, so a test can
// show that a call allocates nothing.
namespace
{
thread_local bool countAllocations = false;
std::atomic<int> allocationCount { 0 };

void* allocate (std::size_t size)
{
    if (countAllocations)
        allocationCount.fetch_add (1);

    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

struct ScopedAllocationCounting
{
    ScopedAllocationCounting()  { countAllocations = true; }
    ~ScopedAllocationCounting() { countAllocations = false; }
};
} // namespace

void* operator new (std::size_t size)                                   { return allocate (size); }
void* operator new[] (std::size_t size)                                 { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept   { try { return allocate (size); } catch (...) { return nullptr; } }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { try { return allocate (size); } catch (...) { return nullptr; } }
void operator delete (void* p) noexcept                                 { std::free (p); }
void operator delete[] (void* p) noexcept                               { std::free (p); }
void operator delete (void* p, std::size_t) noexcept                    { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept                  { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept          { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept        { std::free (p); }

using fervor::test::HostProcessor;
using fervor::test::HostRecorder;
using juce::MidiMessage;

TEST (MidiLearnThreading, CountingSeesAnAllocation)
{
    ScopedAllocationCounting counting;
    const auto before = allocationCount.load();
    auto* p = new int (3);
    delete p;
    EXPECT_EQ (allocationCount.load(), before + 1);
}

TEST (MidiLearnThreading, LearningAndMatchingOnAnAudioThreadNeitherAllocateNorRace)
{
    MidiLearner::setNoticeFunction ([] (const juce::String&) {});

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

    std::thread audio ([&]
    {
        for (int i = 0; i < numBlocks; ++i)
        {
            const auto before = allocationCount.load();
            {
                ScopedAllocationCounting counting;
                param->processMidi (blocks[(size_t) i], {}, param->getValue());
                param->advanceModulation (64);
            }
            allocationsOnAudioThread += allocationCount.load() - before;
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }

        audioDone = true;
    });

    // Meanwhile the message thread takes the learned entry over, delivers host notifications and
    // gestures, and reads and changes the map.
    int round = 0;
    while (! audioDone.load())
    {
        fervor::test::pumpFor (2);
        (void) param->getEntries();
        param->setFine (MidiMessage::noteOn (1, 60, (juce::uint8) 1), (++round % 2) == 0);

        if (round == 20)
            alias->saveMap (MidiMapEntry (MidiMessage::noteOn (1, 60, (juce::uint8) 1), {}));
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

    MidiLearner::setNoticeFunction ({});
}
