#pragma once

// Uniform white noise for DSP tests: the same seed gives the same samples on every run.

#include <random>
#include <vector>

namespace fervor::test
{
inline std::vector<float> uniformNoise (int numSamples, unsigned seed, float amplitude)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-amplitude, amplitude);
    std::vector<float> s ((size_t) numSamples);

    for (auto& v : s)
        v = dist (rng);

    return s;
}
} // namespace fervor::test
