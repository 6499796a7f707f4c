#pragma once

#include <juce_core/juce_core.h>
#include <atomic>
#include <memory>

class MidiParam;

/** A curve's values at whole milliseconds, computed on demand and read by linear interpolation.

    Entries are filled lazily (at most once per whole millisecond between invalidations). The table
    is sized once at construction (15008 entries, curves up to 15 s), so nothing allocates later.

    Threading: lookups run on the audio thread while the message thread may change the curve
    (length, shape). No lock: every entry carries the generation in which it was computed, and
    invalidate() just starts a new generation, so a value computed for an old shape is never used
    after the change.
*/
class WaveformCacher
{
public:
    static constexpr int capacity = 15008;

    WaveformCacher();
    virtual ~WaveformCacher() = default;

    /** The curve's value at a time in milliseconds. */
    virtual float computeAt (float ms) const = 0;

    /** Interpolated value at ms; 1.0 past the last entry. */
    float lookup (double ms) noexcept;

    /** Forgets every computed value. */
    void invalidate() noexcept;

    /** Sets the length, invalidates, and grows the entries to ceil (ms) + 1 (never shrinks). */
    void setLength (double ms) noexcept;
    double getLength() const noexcept        { return length.load(); }
    int getNumEntries() const noexcept       { return numEntries.load(); }

private:
    float entryAt (int index, std::uint32_t currentGeneration) noexcept;

    std::unique_ptr<std::atomic<std::uint64_t>[]> entries;
    std::atomic<int> numEntries { 0 };
    std::atomic<std::uint32_t> generation { 1 };
    std::atomic<double> length { 1.0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformCacher)
};

/** 2 t (1 - t) b + t^2 with t clamped to 0..1: from 0 to 1 through the control point b
    (b = 0.5 is a straight line, 1 rises fast and settles, 0 starts slowly). */
float quadraticBezier (float t, float b) noexcept;

/** One envelope segment: a quadratic Bezier curve over the segment's length whose bend is the
    normalised value of a slope parameter (inverted for the attack). */
class BezierCacher : public WaveformCacher
{
public:
    BezierCacher (MidiParam& slopeParameter, bool inverted);

    float computeAt (float ms) const override;

    /** Takes the slope parameter's current value; invalidates when it changed. Any thread. */
    void refreshSlope() noexcept;

    float getControlPoint() const noexcept   { return controlPoint.load(); }

private:
    float controlPointFromParameter() const noexcept;

    MidiParam& slope;
    const bool invert;
    std::atomic<float> controlPoint { 0.5f };
};
