/*
 * Passes short MIDI messages through a fifo: post refuses other sizes or a full queue, and moveTo
 * empties it in posting order at one sample position.
 */
#include "synth/PostedMidiQueue.h"

bool PostedMidiQueue::post (const juce::MidiMessage& message) noexcept
{
    const auto size = message.getRawDataSize();
    if (size < 1 || size > 3)
        return false;

    // The slot becomes readable when scope is destroyed, after the event is filled.
    const auto scope = fifo.write (1);
    if (scope.blockSize1 + scope.blockSize2 < 1)
        return false;

    auto& e = events[(size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)];
    std::copy (message.getRawData(), message.getRawData() + size, e.bytes);
    e.size = size;
    return true;
}

void PostedMidiQueue::moveTo (juce::MidiBuffer& buffer, int samplePosition) noexcept
{
    const auto scope = fifo.read (fifo.getNumReady());
    scope.forEach ([&] (int index)
    {
        const auto& e = events[(size_t) index];
        buffer.addEvent (e.bytes, e.size, samplePosition);
    });
}
