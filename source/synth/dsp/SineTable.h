#pragma once

#include <juce_core/juce_core.h>
#include <array>
#include <cmath>

/** The oscillators' sine: one process-wide table of 100 values over a cycle, read with linear
    interpolation. Shared by the generator's loops so that every loop reads the same values. */
namespace sinetable
{
constexpr int size = 100;

/** The table (built on first use, thread-safe), followed by copies of its first two values, so
    that an index of 99 or 100 needs no wrap. */
inline const std::array<float, size + 2>& get()
{
    static const auto table = []
    {
        std::array<float, size + 2> t {};
        float a = 0.0f;
        for (int i = 0; i < size; ++i)
        {
            t[(size_t) i] = std::sin (a);
            a += 0.06283186f;
        }
        t[size] = t[0];
        t[size + 1] = t[1];
        return t;
    }();
    return table;
}

/** The sine at a table position u inside [0, 100] (truncation is the floor there). */
inline float atPosition (const float* table, float u) noexcept
{
    const int i = (int) u;
    const float a = table[i];
    return a + (table[i + 1] - a) * (u - (float) i);
}
} // namespace sinetable
