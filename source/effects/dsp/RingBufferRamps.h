#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Block transfers between a ring (a multi-channel audio buffer whose end joins its start) and a
    linear block, each with a linear gain ramp.

    A ramp from startGain to endGain over n samples multiplies sample j of the block by
    startGain + (endGain - startGain) x j / n, so equal gains give a constant gain and a ramp from
    0 to 1 starts at exactly 0. The ramp runs on unbroken across the ring's end.

    Each call moves numSamples samples (the block's whole length when numSamples is negative) of
    every channel present in both buffers, starting at ringIndex in the ring and at sample 0 in
    the block, and does nothing when ringIndex lies outside the ring. A transfer longer than the
    ring wraps as often as needed. Nothing allocates. */

/** Writes the block over the ring's contents at ringIndex. */
void ringWriteWithRamp (juce::AudioBuffer<float>& ring, int ringIndex, const juce::AudioBuffer<float>& block,
                        float startGain, float endGain, int numSamples = -1) noexcept;

/** Adds the block into the ring's contents at ringIndex (a feedback path). */
void ringAddBlockWithRamp (juce::AudioBuffer<float>& ring, int ringIndex, const juce::AudioBuffer<float>& block,
                           float startGain, float endGain, int numSamples = -1) noexcept;

/** Replaces the block's samples with the ring's from ringIndex on. */
void ringReadWithRamp (juce::AudioBuffer<float>& block, const juce::AudioBuffer<float>& ring, int ringIndex,
                       float startGain, float endGain, int numSamples = -1) noexcept;

/** Adds the ring's samples from ringIndex on into the block. */
void ringAddWithRamp (juce::AudioBuffer<float>& block, const juce::AudioBuffer<float>& ring, int ringIndex,
                      float startGain, float endGain, int numSamples = -1) noexcept;
