#pragma once

#include <juce_core/juce_core.h>
#include <atomic>
#include <vector>

/** Single-writer, single-reader FIFO of floats: a processor's audio thread pushes samples, an
    editor's timer drains them, without a lock on either side.

    At most capacity - 1 samples are ready at once; the writer drops what does not fit. Samples
    stay in the array after they are read, so the most recent capacity - 1 samples can always be
    found behind the write index (readLastSamples).

    setSize is meant for set-up time. The one resize that can happen while the writer runs (the
    growth inside readLastSamples) is fenced: push only try-locks and drops its block while a
    resize is in progress, so the audio thread never waits and never writes into a freed array.
*/
class SampleFifo
{
public:
    SampleFifo();

    /** Sets the capacity and empties the FIFO; the array grows (with zeros) but never shrinks. */
    void setSize (int newCapacity);

    int getCapacity() const noexcept            { return capacity; }
    int getNumReady() const noexcept;

    //==============================================================================
    // Writer side

    /** Writes as many of the samples as fit, dropping the rest. Never blocks or allocates. */
    void push (const float* samples, int numSamples) noexcept;

    //==============================================================================
    // Reader side

    /** Copies up to numSamples ready samples, oldest first; returns the number copied. */
    int pop (float* dest, int numSamples) noexcept;

    /** Discards the oldest ready samples so no more than dest.size() remain, then copies them into
        dest as into a ring starting at startIndex. Returns the number copied (0 for a negative
        startIndex or an empty dest). */
    int readLatest (juce::Array<float>& dest, int startIndex) noexcept;

    /** Copies the count most recent samples (read before or not) into dest, oldest first, then
        marks every ready sample as read. Grows the FIFO to 2 x count + 1 first when it is smaller,
        which empties it. */
    void readLastSamples (float* dest, int count);

private:
    // Each side reads the other's index once, copies, then publishes its own index, so neither
    // ever sees an index that runs ahead of the data.
    int capacity = 512;
    std::atomic<int> readIndex { 0 }, writeIndex { 0 };
    std::vector<float> buffer;
    juce::SpinLock resizeLock;

    void resizeUnlocked (int newCapacity);
    void discard (int numSamples) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleFifo)
};
