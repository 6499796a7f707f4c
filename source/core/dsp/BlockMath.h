#pragma once

// Small block operations written so the compiler runs them several samples at a time: a
// branch-free select, the RMS of a block and the check for samples out of range.

#include <cmath>
#include <cstdint>
#include <cstring>

namespace blockmath
{
/** a where the condition holds, else b, as a bit mask: the compiler vectorises it where a
    conditional expression on floats would stay a branch. */
inline float select (bool condition, float a, float b) noexcept
{
    std::int32_t bitsA, bitsB;
    std::memcpy (&bitsA, &a, sizeof (bitsA));
    std::memcpy (&bitsB, &b, sizeof (bitsB));
    const auto mask = -(std::int32_t) condition;
    const std::int32_t bits = (bitsA & mask) | (bitsB & ~mask);
    float result;
    std::memcpy (&result, &bits, sizeof (result));
    return result;
}

/** The sum of the squares of a block, in eight interleaved partial sums. */
inline double sumOfSquares (const float* samples, int numSamples) noexcept
{
    constexpr int lanes = 8;
    float partial[lanes] = {};
    int i = 0;

    for (; i + lanes <= numSamples; i += lanes)
        for (int k = 0; k < lanes; ++k)
            partial[k] += samples[i + k] * samples[i + k];

    double sum = 0.0;

    for (; i < numSamples; ++i)
        sum += (double) (samples[i] * samples[i]);

    for (auto p : partial)
        sum += (double) p;

    return sum;
}

/** The RMS level of a block (0 for an empty one). */
inline float rms (const float* samples, int numSamples) noexcept
{
    return numSamples > 0 ? (float) std::sqrt (sumOfSquares (samples, numSamples) / numSamples) : 0.0f;
}

/** True when every sample's magnitude is at most the limit (a non-number never is). */
inline bool allWithin (const float* samples, int numSamples, float limit) noexcept
{
    int outside = 0;

    for (int i = 0; i < numSamples; ++i)
        outside += (int) ! (std::abs (samples[i]) <= limit);

    return outside == 0;
}
} // namespace blockmath
