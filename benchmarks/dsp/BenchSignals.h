#pragma once

#include <array>
#include <random>

namespace bench
{
constexpr int blockSize = 512;

/** Two channels of one block of white noise (-0.5..0.5), the same for every run. */
struct StereoBlock
{
    StereoBlock()
    {
        std::mt19937 rng (7);
        std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
        for (auto& ch : data)
            for (auto& v : ch)
                v = dist (rng);
        ptrs = { data[0].data(), data[1].data() };
    }

    std::array<std::array<float, blockSize>, 2> data {};
    std::array<float*, 2> ptrs {};
};
} // namespace bench
