/*
 * Keeps a ring of output still to come, which effects fill ahead and the audio block drains.
 * writeFadingCopy and mixInto both start at writeIndex, but only mixInto moves it on, so a second
 * copy made before the next drain overwrites the first where they overlap.
 */
#include "effects/dsp/AudioHistoryBuffer.h"
#include "effects/dsp/RingBufferRamps.h"

#include <cmath>

namespace
{
constexpr float silenceDb = -100.0f;
} // namespace

void AudioHistoryBuffer::setSize (int newBlockSize)
{
    blockSize = juce::jmax (0, newBlockSize);
    const int length = blocksHeld * blockSize;

    // Storage is reallocated only when its shape changes; the clear and the index reset happen
    // either way.
    if (ring.getNumChannels() != numChannels || ring.getNumSamples() != length)
        ring.setSize (numChannels, length);

    ring.clear();
    writeIndex = 0;
}

void AudioHistoryBuffer::mixInto (juce::AudioBuffer<float>& block, int numSamples) noexcept
{
    const int length = ring.getNumSamples();
    const int n = numSamples < 0 ? block.getNumSamples() : juce::jmin (numSamples, block.getNumSamples());

    if (length <= 0 || n <= 0)
        return;

    ringAddWithRamp (block, ring, writeIndex, 1.0f, 1.0f, n);
    // Clearing uses the old index, so it must precede the advance; otherwise the same samples
    // would sound again on the next trip round the ring.
    clearRange (writeIndex, n);
    writeIndex = (writeIndex + n) % length;
}

void AudioHistoryBuffer::clearRange (int start, int count) noexcept
{
    const int length = ring.getNumSamples();

    if (! juce::isPositiveAndBelow (start, length) || count <= 0)
        return;

    count = juce::jmin (count, length);
    // With a length of 5120, a start of 4864 and a count of 512, 256 samples are cleared at the
    // end and 256 at the beginning.
    const int first = juce::jmin (count, length - start);

    for (int ch = 0; ch < ring.getNumChannels(); ++ch)
    {
        ring.clear (ch, start, first);
        ring.clear (ch, 0, count - first);
    }
}

double AudioHistoryBuffer::writeFadingCopy (double startPosition, const juce::AudioBuffer<float>& source,
                                            float level, float rate) noexcept
{
    const int sourceLength = source.getNumSamples();
    const int length = ring.getNumSamples();

    // Written as a negated test so that a NaN position is refused too.
    if (! (startPosition > 0.0 && startPosition < sourceLength) || length <= 0 || source.getNumChannels() <= 0)
        return 0.0;

    const int count = juce::jmin (blockSize, (int) (sourceLength - startPosition));
    // A level of zero or below skips the logarithm and starts at the floor, which writes silence.
    const float startDb = level > 0.0f ? juce::jmax (silenceDb, 20.0f * std::log10 (level)) : silenceDb;
    const int lastSourceChannel = source.getNumChannels() - 1;

    double position = startPosition;

    for (int i = 0; i < count; ++i)
    {
        position += rate;

        // Skipped samples still advance the position; the bounds keep both interpolation
        // neighbours inside the source.
        if (! (position > 1.0 && position + 1.0 < sourceLength - 1))   // near an end, or not a number
            continue;

        const int below = (int) std::floor (position);
        const int above = (int) std::ceil (position);
        const auto t = (float) (position - below);
        // From level 1 over 512 samples, the fade is at 0 dB at i = 0 and -50 dB at i = 256.
        const float db = (silenceDb - startDb) * (float) i / (float) count + startDb;
        const float gain = db > silenceDb ? std::pow (10.0f, db / 20.0f) : 0.0f;
        const int ringIndex = (writeIndex + i) % length;

        for (int ch = 0; ch < numChannels; ++ch)
        {
            const float* in = source.getReadPointer (juce::jmin (ch, lastSourceChannel));
            ring.setSample (ch, ringIndex, gain * (in[below] + t * (in[above] - in[below])));
        }
    }

    return position;
}
