#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** A two-channel output accumulation ring of ten blocks: an effect writes material ahead of the
    write index (writeFadingCopy) and drains one block per audio block (mixInto), which adds what
    the ring holds there to the output and clears it behind itself.

    setSize allocates and belongs in prepare; every other call is safe on the audio thread. */
class AudioHistoryBuffer
{
public:
    static constexpr int numChannels = 2;
    static constexpr int blocksHeld = 10;

    AudioHistoryBuffer() = default;

    /** Remembers the block size and makes the ring 2 channels of 10 x blockSize samples (contents
        are not kept when the size changes), cleared. */
    void setSize (int newBlockSize);

    /** Adds the ring's samples from the write index on into the block (its whole length, or
        numSamples when that is not negative), clears them in the ring and advances the write
        index past them, wrapping at the ring's end. */
    void mixInto (juce::AudioBuffer<float>& block, int numSamples = -1) noexcept;

    /** Clears count samples of both channels from start on, wrapping at the ring's end; a count
        beyond the ring's length clears the whole ring. */
    void clearRange (int start, int count) noexcept;

    /** Sets one block of the ring from the write index on to a resampled copy of the source that
        fades out: the source is read from startPosition + rate onwards, advancing by rate per
        sample, with linear interpolation; the level falls linearly in decibels from level's
        value at the first sample towards -100 dB at the end of the block. The copy is at most a
        block long and stops at the source's end; samples read within one sample of either end of
        the source leave the ring as it was. A mono source feeds both channels.

        Returns the source position after the last sample, or 0 (writing nothing) when
        startPosition does not lie inside the source. */
    double writeFadingCopy (double startPosition, const juce::AudioBuffer<float>& source, float level, float rate) noexcept;

    const juce::AudioBuffer<float>& getBuffer() const noexcept   { return ring; }
    int getWriteIndex() const noexcept                           { return writeIndex; }
    int getBlockSize() const noexcept                            { return blockSize; }
    int getLength() const noexcept                               { return ring.getNumSamples(); }

private:
    juce::AudioBuffer<float> ring;
    int writeIndex = 0;
    int blockSize = 0;
};
