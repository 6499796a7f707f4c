#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Small block helpers the effects share: views that refer to a buffer's own samples (no copy, no
// allocation, so they serve on the audio thread) and a check for broken samples.

/** Channels 0 and 1 of a block as a two-channel buffer that refers to the block's own samples
    (no copy, no allocation); a mono block's one channel serves as both. For reading only: writing
    channel 1 of a mono view writes channel 0. */
juce::AudioBuffer<float> stereoReadView (juce::AudioBuffer<float>& block, int numSamples) noexcept;

/** The first length samples of every channel of a buffer, as a buffer of that length referring to
    the same memory: a ring whose used length changes (with the tempo) without reallocating. */
juce::AudioBuffer<float> leadingView (juce::AudioBuffer<float>& storage, int length) noexcept;

/** The first n samples of a block's channels 0 and 1 copied into a two-channel buffer: a mono
    block's one channel into both. */
void copyToStereo (juce::AudioBuffer<float>& destination, const juce::AudioBuffer<float>& block, int n) noexcept;

/** Whether every sample of the first channels over n samples is a finite number. */
bool allFinite (const juce::AudioBuffer<float>& buffer, int channels, int n) noexcept;
