#pragma once

#include "params/MidiParam.h"

#include <array>
#include <atomic>

/**
    The parameters that one per-note modulation source drives, with their order.

    Writers (the message thread and the state thread) change the list under its lock; the audio
    thread reads it without waiting. Entries are atomics in fixed storage and the count is
    published after an entry is written, so a reader sees whole entries only; a removal that runs
    while a block reads may let that block see one entry twice or miss it, never a freed object
    (the parameters outlive their lists).
*/
struct ModulationList
{
    /** More entries than any processor has parameters. */
    static constexpr int capacity = 128;

    int size() const noexcept
    {
        return count.load (std::memory_order_acquire);
    }

    MidiParam* get (int i) const noexcept
    {
        return juce::isPositiveAndBelow (i, size()) ? entries[(size_t) i].load (std::memory_order_acquire) : nullptr;
    }

    bool contains (const MidiParam* p) const noexcept
    {
        for (int i = 0, n = size(); i < n; ++i)
            if (get (i) == p)
                return true;

        return false;
    }

    /** Appends a parameter that is not listed yet (a full list ignores it). */
    void add (MidiParam* p)
    {
        const juce::ScopedLock sl (lock);
        const auto n = size();

        if (p == nullptr || contains (p) || n >= capacity)
            return;

        entries[(size_t) n].store (p, std::memory_order_release);
        count.store (n + 1, std::memory_order_release);
    }

    void remove (const MidiParam* p)
    {
        const juce::ScopedLock sl (lock);
        const auto n = size();

        for (int i = 0; i < n; ++i)
        {
            if (get (i) != p)
                continue;

            for (int j = i; j < n - 1; ++j)
                entries[(size_t) j].store (entries[(size_t) j + 1].load());

            count.store (n - 1, std::memory_order_release);
            return;
        }
    }

    void clear()
    {
        const juce::ScopedLock sl (lock);
        count.store (0, std::memory_order_release);
    }

    /** Hands a source value to every entry (audio thread). */
    void apply (float value) const noexcept
    {
        for (int i = 0, n = size(); i < n; ++i)
            if (auto* p = get (i))
                p->applyModulation (value);
    }

private:
    juce::CriticalSection lock;
    std::array<std::atomic<MidiParam*>, capacity> entries {};
    std::atomic<int> count { 0 };
};
