/*
 * Serves envelope curves as numbers that cost little to read repeatedly. A lookup turns a time
 * into the two whole milliseconds around it, takes both from the table and blends them; a slot
 * stamped with an older generation is recomputed through the virtual computeAt and stored again.
 * BezierCacher supplies that function from a length and a control point. Changing either must
 * store the new value first and call invalidate afterwards. Until setLength has been called the
 * table has no entries and lookups return 1.
 */
#include "synth/env/WaveformCacher.h"

#include "params/MidiParam.h"

#include <cmath>
#include <cstring>

namespace
{
// Value and generation share one 64-bit atomic, so a reader can't pair a value with another
// entry's generation. Generation 1 with 1.0f packs to 0x000000013F800000.
std::uint64_t pack (std::uint32_t generation, float value) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &value, sizeof (bits));
    return ((std::uint64_t) generation << 32) | bits;
}

float unpackValue (std::uint64_t entry) noexcept
{
    const auto bits = (std::uint32_t) (entry & 0xffffffffu);
    float value;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}
} // namespace

//==============================================================================
WaveformCacher::WaveformCacher()
    : entries (new std::atomic<std::uint64_t>[(size_t) capacity])
{
    for (int i = 0; i < capacity; ++i)
        entries[(size_t) i].store (0, std::memory_order_relaxed);   // generation 0: never valid
}

void WaveformCacher::invalidate() noexcept
{
    auto next = generation.load() + 1;
    if (next == 0)
        next = 1;   // 0 marks entries never computed

    generation.store (next);
}

void WaveformCacher::setLength (double ms) noexcept
{
    if (! std::isfinite (ms) || ms < 0.0)
        return;

    // The length is stored before the generation moves on; the other way round, a value computed
    // from the old length could be stamped as current.
    length.store (ms);
    // A length of 250 ms needs 251 entries, for indices 0 to 250.
    const int needed = juce::jmin (capacity, (int) std::ceil (ms) + 1);
    if (needed > numEntries.load())
        numEntries.store (needed);

    invalidate();
}

float WaveformCacher::entryAt (int index, std::uint32_t currentGeneration) noexcept
{
    auto& slot = entries[(size_t) index];
    const auto entry = slot.load (std::memory_order_acquire);

    if ((std::uint32_t) (entry >> 32) == currentGeneration)
        return unpackValue (entry);

    const float value = computeAt ((float) index);
    slot.store (pack (currentGeneration, value), std::memory_order_release);
    return value;
}

float WaveformCacher::lookup (double ms) noexcept
{
    // Written as a negation so that NaN, which fails every comparison, also becomes 0.
    if (! (ms > 0.0))
        ms = 0.0;

    const double whole = std::floor (ms);
    const double upper = std::ceil (ms);

    // Past the table (the curve's end) the segment has reached its target.
    if (upper >= (double) numEntries.load())
        return 1.0f;

    // Both neighbours are checked against one reading of the generation. At 2.25 ms the result is
    // entry 2 plus a quarter of the step to entry 3.
    const auto currentGeneration = generation.load();
    const float a = entryAt ((int) whole, currentGeneration);
    const float b = entryAt ((int) upper, currentGeneration);
    return a + (b - a) * (float) (ms - whole);
}

//==============================================================================
float quadraticBezier (float t, float b) noexcept
{
    t = juce::jlimit (0.0f, 1.0f, t);
    return 2.0f * t * (1.0f - t) * b + t * t;
}

BezierCacher::BezierCacher (MidiParam& slopeParameter, bool inverted)
    : slope (slopeParameter), invert (inverted)
{
    controlPoint.store (controlPointFromParameter());
}

float BezierCacher::controlPointFromParameter() const noexcept
{
    const float b = juce::jlimit (0.0f, 1.0f, slope.getNormalisedValue());
    return invert ? 1.0f - b : b;
}

void BezierCacher::refreshSlope() noexcept
{
    const float b = controlPointFromParameter();
    // An unchanged slope keeps the computed entries.
    if (b != controlPoint.load())
    {
        controlPoint.store (b);
        invalidate();
    }
}

float BezierCacher::computeAt (float ms) const
{
    const auto len = (float) getLength();
    // A segment of no length is already at its target, and this avoids dividing by zero.
    if (len <= 0.0f)
        return 1.0f;

    return quadraticBezier (juce::jlimit (0.0f, len, ms) / len, controlPoint.load());
}
