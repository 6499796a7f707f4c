/*
 * Packs short MIDI messages into 32-bit words and passes them from writers to readers without a
 * lock. A write advances the shared index to claim a slot, makes that slot's sequence odd, stores
 * the word and time stamp, then makes the sequence even again. Readers unpack a pair only if the
 * sequence was even and unchanged around both loads.
 */
#include "core/MidiMonitorRing.h"
#include <thread>

namespace
{
constexpr std::uint32_t sysExMarker = 0xffu;   // "length" of a message that did not fit

std::uint32_t pack (const juce::MidiMessage& message) noexcept
{
    const int size = message.getRawDataSize();
    const auto* data = message.getRawData();

    if (size < 1 || size > 3)
        return sysExMarker << 24;

    // The length takes the top byte and the first raw byte sits just below it: 90 01 7f becomes
    // 0x0390017f.
    std::uint32_t packed = (std::uint32_t) size << 24;
    for (int i = 0; i < size; ++i)
        packed |= (std::uint32_t) data[i] << (16 - 8 * i);

    return packed;
}

juce::MidiMessage unpack (std::uint32_t packed, double timeStamp)
{
    const auto size = packed >> 24;

    if (size == sysExMarker)
        return juce::MidiMessage().withTimeStamp (timeStamp);   // the framework's empty system-exclusive message

    if (size < 1 || size > 3)
        return {};

    const juce::uint8 data[3] = { (juce::uint8) (packed >> 16), (juce::uint8) (packed >> 8), (juce::uint8) packed };
    return juce::MidiMessage (data, (int) size, timeStamp);
}
} // namespace

MidiMonitorRing::MidiMonitorRing()
{
    const auto initial = pack (juce::MidiMessage::noteOn (1, 1, (juce::uint8) 127));

    for (auto& slot : slots)
        slot.bytes.store (initial);
}

void MidiMonitorRing::write (const juce::MidiMessage& message) noexcept
{
    auto index = writeIndex.load (std::memory_order_relaxed);
    // A failed exchange reloads index, so the retry uses the current value; the modulo wraps 19 to
    // 0, keeping it within slots.
    while (! writeIndex.compare_exchange_weak (index, (index + 1) % (std::uint32_t) numEntries,
                                               std::memory_order_acq_rel, std::memory_order_relaxed))
    {}

    auto& slot = slots[index];

    // Another writer still in this slot (twenty events behind): leave the slot to it.
    auto seq = slot.sequence.load (std::memory_order_relaxed);
    // An event dropped here has already advanced the index, so its slot keeps other content.
    if ((seq & 1u) != 0 || ! slot.sequence.compare_exchange_strong (seq, seq + 1, std::memory_order_acquire))
        return;

    // Orders the odd sequence before the payload, so a reader that picks up new bytes also sees
    // the sequence change.
    std::atomic_thread_fence (std::memory_order_release);
    slot.bytes.store (pack (message), std::memory_order_relaxed);
    slot.timeStamp.store (message.getTimeStamp(), std::memory_order_relaxed);
    slot.sequence.store (seq + 2, std::memory_order_release);
}

juce::MidiMessage MidiMonitorRing::getEntry (int index) const
{
    if (index < 0 || index >= numEntries)
        return {};

    const auto& slot = slots[(size_t) index];

    for (;;)
    {
        const auto before = slot.sequence.load (std::memory_order_acquire);

        if ((before & 1u) == 0)
        {
            const auto bytes = slot.bytes.load (std::memory_order_relaxed);
            const auto time = slot.timeStamp.load (std::memory_order_relaxed);
            // Keeps both payload loads ahead of the second sequence check.
            std::atomic_thread_fence (std::memory_order_acquire);

            if (slot.sequence.load (std::memory_order_relaxed) == before)
                return unpack (bytes, time);
        }

        std::this_thread::yield();
    }
}

// Writes may land between the reads: each entry is whole, but the array is not one snapshot.
juce::Array<juce::MidiMessage> MidiMonitorRing::getEntries() const
{
    juce::Array<juce::MidiMessage> entries;
    entries.ensureStorageAllocated (numEntries);

    for (int i = 0; i < numEntries; ++i)
        entries.add (getEntry (i));

    return entries;
}
