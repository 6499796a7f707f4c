/*
 * Builds buffers that refer to another buffer's samples, copies a block to stereo, and tests
 * samples for broken values.
 */
#include "effects/BlockViews.h"

#include <cmath>

juce::AudioBuffer<float> stereoReadView (juce::AudioBuffer<float>& block, int numSamples) noexcept
{
    // AudioBuffer copies these two pointers, not the samples, so the local array may end with the
    // function; the block needs at least one channel.
    float* channels[2] = { block.getWritePointer (0), block.getWritePointer (block.getNumChannels() > 1 ? 1 : 0) };
    return juce::AudioBuffer<float> (channels, 2, numSamples);
}

juce::AudioBuffer<float> leadingView (juce::AudioBuffer<float>& storage, int length) noexcept
{
    return juce::AudioBuffer<float> (storage.getArrayOfWritePointers(), storage.getNumChannels(),
                                     juce::jlimit (0, storage.getNumSamples(), length));
}

void copyToStereo (juce::AudioBuffer<float>& destination, const juce::AudioBuffer<float>& block, int n) noexcept
{
    const int channels = block.getNumChannels();

    if (channels <= 0)
        return;

    for (int ch = 0; ch < juce::jmin (2, destination.getNumChannels()); ++ch)
        destination.copyFrom (ch, 0, block, juce::jmin (ch, channels - 1), 0, n);
}

bool allFinite (const juce::AudioBuffer<float>& buffer, int channels, int n) noexcept
{
    // A sample that is not a number or infinite makes the sum one too.
    double sum = 0.0;

    for (int ch = 0; ch < juce::jmin (channels, buffer.getNumChannels()); ++ch)
    {
        const float* samples = buffer.getReadPointer (ch);

        // Finite floats cannot overflow a double sum at real block lengths, and opposite
        // infinities add up to NaN, so only a broken sample fails the test.
        for (int i = 0; i < n; ++i)
            sum += samples[i];
    }

    return std::isfinite (sum);
}
