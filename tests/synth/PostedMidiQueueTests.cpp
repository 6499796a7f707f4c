// The queue that carries short MIDI messages from controls on screen to the synth's next block.

#include "synth/PostedMidiQueue.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace
{
// Drains the queue through moveTo into a fresh buffer, so a second call returns only what was
// posted in between. The expectation also covers the position: each message has to sit at the
// sample the caller asked for.
std::vector<juce::MidiMessage> take (PostedMidiQueue& queue, int samplePosition = 0)
{
    juce::MidiBuffer midi;
    queue.moveTo (midi, samplePosition);

    std::vector<juce::MidiMessage> messages;
    for (const auto m : midi)
    {
        EXPECT_EQ (m.samplePosition, samplePosition);
        messages.push_back (m.getMessage());
    }
    return messages;
}

TEST (PostedMidiQueue, HandsOverShortMessagesInOrderAndRefusesWhatItCannotHold)
{
    PostedMidiQueue queue;

    EXPECT_TRUE (queue.post (juce::MidiMessage::pitchWheel (3, 100)));
    EXPECT_TRUE (queue.post (juce::MidiMessage::channelPressureChange (2, 5)));   // two bytes
    EXPECT_FALSE (queue.post (juce::MidiMessage::createSysExMessage ("abcd", 4))) << "longer than three bytes";

    const auto messages = take (queue, 7);
    ASSERT_EQ (messages.size(), 2u);
    EXPECT_TRUE (messages[0].isPitchWheel());
    EXPECT_EQ (messages[0].getChannel(), 3);
    EXPECT_EQ (messages[0].getPitchWheelValue(), 100);
    EXPECT_TRUE (messages[1].isChannelPressure());
    EXPECT_EQ (queue.getNumPending(), 0);

    int accepted = 0;
    // The post comes before the count check, so the limit of ten capacities only ends the loop if
    // the queue never refuses. The modulo keeps the wheel value within its 14 bits.
    while (queue.post (juce::MidiMessage::pitchWheel (1, accepted % 16384)) && accepted < 10 * PostedMidiQueue::capacity)
        ++accepted;

    // The queue was emptied above, so this is its whole usable room: one less than the capacity
    // constant.
    EXPECT_EQ (accepted, PostedMidiQueue::capacity - 1) << "a full queue refuses instead of waiting";
    EXPECT_EQ ((int) take (queue).size(), accepted);
    EXPECT_TRUE (queue.post (juce::MidiMessage::pitchWheel (1, 0))) << "room again once taken";
}

TEST (PostedMidiQueue, OneWriterAndOneReaderOnTheirOwnThreadsLoseNothing)
{
    PostedMidiQueue queue;
    // More than 16384 messages, so the wheel value wraps on the way: message 16384 carries 0
    // again.
    constexpr int total = 20000;

    std::thread writer ([&]
    {
        // A refused post is retried with the same value. Moving on instead would leave a gap in
        // the sequence the reader checks.
        for (int i = 0; i < total; ++i)
            while (! queue.post (juce::MidiMessage::pitchWheel (1, i % 16384)))
                std::this_thread::yield();
    });

    int received = 0;
    bool inOrder = true;
    juce::MidiBuffer midi;
    midi.ensureSize (PostedMidiQueue::capacity * 8);

    while (received < total)
    {
        // The loop below reads the whole buffer, so messages from the previous pass must be gone
        // first.
        midi.clear();
        queue.moveTo (midi, 0);
        for (const auto m : midi)
            inOrder = inOrder && m.getMessage().getPitchWheelValue() == received++ % 16384;
        std::this_thread::yield();
    }

    writer.join();
    EXPECT_EQ (received, total);
    EXPECT_TRUE (inOrder);
}
} // namespace
