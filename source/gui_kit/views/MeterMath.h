#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

/** Arithmetic shared by the meters; kept apart so it can be checked without painting. */
namespace MeterMath
{
/** Level in decibels, at least -100; -100 for a level of 0 or below (or not a number). */
inline float levelToDb (float level) noexcept
{
    if (! (level > 0.0f))
        return -100.0f;
    return juce::jmax (-100.0f, 20.0f * std::log10 (level));
}

/** Height fraction 0..1 of a linear level on a minDb..maxDb scale. */
inline float levelToFraction (float level, float minDb, float maxDb) noexcept
{
    const auto span = maxDb - minDb;
    if (! (std::abs (span) > 0.0f))
        return 0.0f;
    return juce::jlimit (0.0f, 1.0f, (levelToDb (level) - minDb) / span);
}

/** The peak marker jumps up at once and falls back by 10 % of the distance per step. */
inline float nextPeak (float peak, float fraction) noexcept
{
    if (fraction > peak)
        return fraction;
    return (float) ((double) peak * 0.9 + (double) fraction * 0.1);
}

/** CPU load shown: jumps up, falls with 5 % per step, kept within 0..1. */
inline float nextSmoothedLoad (float smoothed, float load) noexcept
{
    const auto next = load > smoothed ? (double) load : (double) smoothed * 0.95 + (double) load * 0.05;
    return (float) juce::jlimit (0.0, 1.0, next);
}
} // namespace MeterMath
