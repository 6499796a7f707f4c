#pragma once

// Small block operations written so the compiler runs them several samples at a time: a
// branch-free select and limit, the RMS of a block and the check for samples out of range.

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined (__SSE__) || defined (_M_X64)
 #include <xmmintrin.h>
 #define FERVOR_BLOCKMATH_SSE 1
#else
 #define FERVOR_BLOCKMATH_SSE 0
#endif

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

/** x limited to lower .. upper (as juce::jlimit for numbers) with the processor's minimum and
    maximum instructions: no branch where x meets its limits at random. */
inline float limit (float lower, float upper, float x) noexcept
{
   #if FERVOR_BLOCKMATH_SSE
    return _mm_cvtss_f32 (_mm_min_ss (_mm_max_ss (_mm_set_ss (x), _mm_set_ss (lower)), _mm_set_ss (upper)));
   #else
    return x < lower ? lower : (upper < x ? upper : x);
   #endif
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
