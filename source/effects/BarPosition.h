#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Where a block starts in the bar of the shared transport, at a processor's own rate.

    A bar is numerator quarter notes long (the numerator clamped to 2..20, 4 when the position has
    no time signature); a missing or non-positive tempo counts as 120 bpm for its length. */
struct BarPosition
{
    /** Samples per bar at the given rate, truncated; at least 1. */
    int samplesPerBar = 1;

    /** How far into the bar the block starts, 0 <= fraction < 1: the PPQ position modulo the bar,
        0 when the PPQ position is absent or negative and when the tempo is present but 0. */
    double fraction = 0.0;

    static BarPosition of (const juce::AudioPlayHead::PositionInfo& position, double sampleRate) noexcept;
};
