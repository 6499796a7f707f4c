#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <array>

/** Short MIDI messages (up to three bytes) handed from the message thread to the audio thread
    without locks or allocation: one writer (the message thread) posts, the audio callback moves
    everything posted so far into its block's MIDI buffer. When the queue is full, a post is
    refused rather than waiting. */
class PostedMidiQueue
{
public:
    static constexpr int capacity = 512;

    /** Message thread. Returns false when the message is longer than three bytes or the queue is
        full. */
    bool post (const juce::MidiMessage& message) noexcept;

    /** Audio thread: adds every posted message to the buffer at the sample position, oldest
        first, and empties the queue. */
    void moveTo (juce::MidiBuffer& buffer, int samplePosition) noexcept;

    int getNumPending() const noexcept   { return fifo.getNumReady(); }

private:
    struct Event
    {
        juce::uint8 bytes[3] {};
        int size = 0;
    };

    juce::AbstractFifo fifo { capacity };
    std::array<Event, (size_t) capacity> events {};
};
