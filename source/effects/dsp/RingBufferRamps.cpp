/*
 * Moves audio between a ring and a linear block in runs that stop at the ring's end, so plain
 * ramped copies and adds can do the work. The public functions clip the request to the block's
 * length and the shared channels; one walker then cuts it into runs with their gains, and a lambda
 * carries out each run. No position or gain is kept between calls, so the caller advances
 * ringIndex and passes the gain to go on from.
 */
#include "effects/dsp/RingBufferRamps.h"

namespace
{
/** Splits a transfer of numSamples samples that starts at ringIndex into the pieces that lie
    between the ring's ends, and calls
        piece (blockOffset, ringOffset, length, startGain, endGain)
    for each one with the overall ramp's gains at the piece's two ends. */
template <typename Piece>
void forEachRingPiece (int ringLength, int ringIndex, int numSamples, float startGain, float endGain,
                       Piece&& piece) noexcept
{
    // A valid index leaves at least one sample before the ring's end, so each pass of the loop
    // moves something and the loop ends. A positive numSamples also keeps gainAt from dividing by
    // zero.
    if (ringLength <= 0 || numSamples <= 0 || ! juce::isPositiveAndBelow (ringIndex, ringLength))
        return;

    const auto gainAt = [&] (int offset)
    {
        return startGain + (endGain - startGain) * (float) ((double) offset / (double) numSamples);
    };

    // Only the first piece can start inside the ring; later ones start at 0. With a ring of 8,
    // index 6, 16 samples and a ramp from 0 to 1, the pieces are (0, 6, 2), (2, 0, 8) and (10, 0,
    // 6), with gains 0 to 0.125, 0.125 to 0.625 and 0.625 to 1.
    for (int done = 0, position = ringIndex; done < numSamples; position = 0)
    {
        const int length = juce::jmin (numSamples - done, ringLength - position);
        // The end gain belongs to the sample just after the piece, which is the next piece's
        // first, so the join neither repeats nor skips a step.
        piece (done, position, length, gainAt (done), gainAt (done + length));
        done += length;
    }
}

int transferLength (const juce::AudioBuffer<float>& block, int numSamples) noexcept
{
    // The ramp is spread over the clipped length, so a request longer than the block still heads
    // for endGain at the block's end.
    return numSamples < 0 ? block.getNumSamples() : juce::jmin (numSamples, block.getNumSamples());
}

int sharedChannels (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b) noexcept
{
    return juce::jmin (a.getNumChannels(), b.getNumChannels());
}

/** Reads the ring into the block: copies over the block's samples, or adds to them. */
void readFromRing (juce::AudioBuffer<float>& block, const juce::AudioBuffer<float>& ring, int ringIndex,
                   float startGain, float endGain, int numSamples, bool addToBlock) noexcept
{
    const int channels = sharedChannels (ring, block);

    forEachRingPiece (ring.getNumSamples(), ringIndex, transferLength (block, numSamples), startGain, endGain,
                      [&] (int blockOffset, int ringOffset, int length, float g0, float g1)
                      {
                          for (int ch = 0; ch < channels; ++ch)
                          {
                              const float* from = ring.getReadPointer (ch, ringOffset);

                              if (addToBlock)
                                  block.addFromWithRamp (ch, blockOffset, from, length, g0, g1);
                              else
                                  block.copyFromWithRamp (ch, blockOffset, from, length, g0, g1);
                          }
                      });
}
} // namespace

void ringWriteWithRamp (juce::AudioBuffer<float>& ring, int ringIndex, const juce::AudioBuffer<float>& block,
                        float startGain, float endGain, int numSamples) noexcept
{
    const int channels = sharedChannels (ring, block);

    forEachRingPiece (ring.getNumSamples(), ringIndex, transferLength (block, numSamples), startGain, endGain,
                      [&] (int blockOffset, int ringOffset, int length, float g0, float g1)
                      {
                          // Pieces run in block order, so when the block is longer than the ring,
                          // later samples overwrite earlier ones.
                          for (int ch = 0; ch < channels; ++ch)
                              ring.copyFromWithRamp (ch, ringOffset, block.getReadPointer (ch, blockOffset),
                                                     length, g0, g1);
                      });
}

void ringAddBlockWithRamp (juce::AudioBuffer<float>& ring, int ringIndex, const juce::AudioBuffer<float>& block,
                           float startGain, float endGain, int numSamples) noexcept
{
    const int channels = sharedChannels (ring, block);

    forEachRingPiece (ring.getNumSamples(), ringIndex, transferLength (block, numSamples), startGain, endGain,
                      [&] (int blockOffset, int ringOffset, int length, float g0, float g1)
                      {
                          // Here a block longer than the ring sums several of its samples into the
                          // same slot.
                          for (int ch = 0; ch < channels; ++ch)
                              ring.addFromWithRamp (ch, ringOffset, block.getReadPointer (ch, blockOffset),
                                                    length, g0, g1);
                      });
}

void ringReadWithRamp (juce::AudioBuffer<float>& block, const juce::AudioBuffer<float>& ring, int ringIndex,
                       float startGain, float endGain, int numSamples) noexcept
{
    readFromRing (block, ring, ringIndex, startGain, endGain, numSamples, false);
}

void ringAddWithRamp (juce::AudioBuffer<float>& block, const juce::AudioBuffer<float>& ring, int ringIndex,
                      float startGain, float endGain, int numSamples) noexcept
{
    readFromRing (block, ring, ringIndex, startGain, endGain, numSamples, true);
}
