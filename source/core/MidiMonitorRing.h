#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <array>
#include <atomic>

/** The process-wide ring of the last 20 MIDI events, written by every top-level processor's audio
    callback and read by the MIDI monitor view on the message thread.

    Each slot is a fixed-size record (up to three raw bytes and a time stamp), so the audio thread
    never allocates. A writer claims its slot from the write index atomically; each slot carries a
    sequence counter, so a reader that overlaps a write retries instead of seeing half an event.
    Longer messages (system exclusive) are recorded as an empty system-exclusive message.
*/
class MidiMonitorRing
{
public:
    static constexpr int numEntries = 20;

    MidiMonitorRing();

    /** Records one event (audio thread; never blocks or allocates). */
    void write (const juce::MidiMessage& message) noexcept;

    /** The entry at an index; an empty message (the framework's default) outside 0..19. */
    juce::MidiMessage getEntry (int index) const;

    /** The index the next event goes to; the newest entry is just before it. */
    int getWriteIndex() const noexcept      { return (int) writeIndex.load (std::memory_order_acquire); }
    int getNumEntries() const noexcept      { return numEntries; }

    /** All 20 entries, in index order. */
    juce::Array<juce::MidiMessage> getEntries() const;

private:
    struct Slot
    {
        std::atomic<std::uint32_t> sequence { 0 };
        std::atomic<std::uint32_t> bytes { 0 };     // length in the top byte, then up to 3 bytes
        std::atomic<double> timeStamp { 0.0 };
    };

    std::array<Slot, numEntries> slots;
    std::atomic<std::uint32_t> writeIndex { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiMonitorRing)
};
