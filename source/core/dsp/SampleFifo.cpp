/*
 * Moves floats from one writer to one reader through a circular array, with two atomic indices
 * carrying the progress of each side. push copies samples in and then publishes the write index;
 * pop and readLatest copy samples out and then publish the read index. Equal indices mean empty,
 * so one slot stays unused to tell a full ring from an empty one. A resize resets both indices,
 * and push skips its block while resizeLock is held.
 */
#include "core/dsp/SampleFifo.h"

namespace
{
int readyCount (int read, int write, int capacity) noexcept
{
    // The difference goes negative once the writer has wrapped: read 6, write 1 and capacity 8
    // give -5, then 3 (slots 6, 7 and 0).
    const int ready = write - read;
    return ready < 0 ? ready + capacity : ready;
}
} // namespace

SampleFifo::SampleFifo()
{
    buffer.assign ((size_t) capacity, 0.0f);
}

void SampleFifo::setSize (int newCapacity)
{
    const juce::SpinLock::ScopedLockType lock (resizeLock);
    resizeUnlocked (newCapacity);
}

// Callers hold resizeLock. The array may stay longer than capacity, so wrapping must go by
// capacity, not by buffer.size().
void SampleFifo::resizeUnlocked (int newCapacity)
{
    newCapacity = juce::jmax (1, newCapacity);

    if ((int) buffer.size() < newCapacity)
        buffer.resize ((size_t) newCapacity, 0.0f);

    std::fill (buffer.begin(), buffer.begin() + newCapacity, 0.0f);
    capacity = newCapacity;
    readIndex.store (0);
    writeIndex.store (0);
}

int SampleFifo::getNumReady() const noexcept
{
    return readyCount (readIndex.load(), writeIndex.load(), capacity);
}

//==============================================================================
void SampleFifo::push (const float* samples, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    const juce::SpinLock::ScopedTryLockType lock (resizeLock);

    if (! lock.isLocked())
        return;   // a resize is under way: this block is dropped

    const int r = readIndex.load();
    const int w = writeIndex.load (std::memory_order_relaxed);
    const int freeSpace = w < r ? r - w : capacity + r - w;
    // With capacity 8, read 2 and write 6, freeSpace is 4 and at most 3 samples go in: slots 6 and
    // 7, then slot 0, which leaves the write index at 1.
    const int toWrite = juce::jmin (freeSpace - 1, numSamples);

    if (toWrite <= 0)
        return;

    const int first = juce::jmin (toWrite, capacity - w);
    std::copy (samples, samples + first, buffer.data() + w);
    std::copy (samples + first, samples + toWrite, buffer.data());

    int newWrite = w + toWrite;
    if (newWrite >= capacity)
        newWrite -= capacity;

    writeIndex.exchange (newWrite);
}

//==============================================================================
int SampleFifo::pop (float* dest, int numSamples) noexcept
{
    if (numSamples <= 0)
        return 0;

    const int w = writeIndex.load();
    const int r = readIndex.load (std::memory_order_relaxed);
    const int toRead = juce::jmin (readyCount (r, w, capacity), numSamples);

    if (toRead <= 0)
        return 0;

    const int first = juce::jmin (toRead, capacity - r);
    std::copy (buffer.data() + r, buffer.data() + r + first, dest);
    std::copy (buffer.data(), buffer.data() + (toRead - first), dest + first);

    readIndex.exchange ((r + toRead) % capacity);
    return toRead;
}

// Makes no check against the ready count, so the caller must not pass more than is ready;
// otherwise the read index would overtake the writer.
void SampleFifo::discard (int numSamples) noexcept
{
    if (numSamples > 0)
        readIndex.exchange ((readIndex.load (std::memory_order_relaxed) + numSamples) % capacity);
}

int SampleFifo::readLatest (juce::Array<float>& dest, int startIndex) noexcept
{
    const int destSize = dest.size();

    if (startIndex < 0 || destSize <= 0)
        return 0;

    // Drop the oldest until no more than dest can hold remain (the writer may add meanwhile).
    for (int ready = getNumReady(); ready > destSize; ready = getNumReady())
        discard (ready - destSize);

    const int w = writeIndex.load();
    const int r = readIndex.load (std::memory_order_relaxed);
    const int toRead = juce::jmin (readyCount (r, w, capacity), destSize);

    auto* out = dest.getRawDataPointer();
    int writePos = startIndex % destSize;
    int from = r;

    for (int i = 0; i < toRead; ++i)
    {
        out[writePos] = buffer[(size_t) from];

        if (++writePos == destSize)  writePos = 0;
        if (++from == capacity)      from = 0;
    }

    readIndex.exchange (from);
    return toRead;
}

void SampleFifo::readLastSamples (float* dest, int count)
{
    if (count > 0 && capacity < 2 * count + 1)
    {
        const juce::SpinLock::ScopedLockType lock (resizeLock);
        resizeUnlocked (2 * count + 1);
    }

    const int w = writeIndex.load();
    // With count 5, capacity 11 and write index 3, from is -2, then 9, so slots 9, 10, 0, 1 and 2
    // are copied.
    int from = w - juce::jmax (0, count);
    if (from < 0)
        from += capacity;

    for (int i = 0; i < count; ++i)
    {
        dest[i] = buffer[(size_t) from];
        if (++from == capacity)
            from = 0;
    }

    // Uses the index loaded before the copy, so samples pushed during it still count as ready.
    readIndex.exchange (w);
}
