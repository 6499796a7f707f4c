// Block operations against plain reference loops: the RMS, the range check with non-numbers at
// every position, and the two-channel biquad against juce::IIRFilter run channel by channel.

#include <gtest/gtest.h>
#include "core/dsp/BlockMath.h"
#include "core/dsp/StereoBiquad.h"
#include "support/dsp/Noise.h"

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{
TEST (BlockMath, RmsMatchesADoubleSumAtEveryLength)
{
    // Each length also serves as the second argument for its noise, so every round asks for a
    // different block.
    for (const auto length : { 0, 1, 7, 8, 9, 64, 511, 512, 4097 })
    {
        const auto block = fervor::test::uniformNoise (length, (unsigned) length, 0.8f);
        double sum = 0.0;

        for (auto x : block)
            sum += (double) x * x;

        // The empty block needs its own case because sum / 0 has no usable value. Its expected
        // value of 0 also makes the tolerance below 0, so rms must return exactly 0 there.
        const auto expected = length > 0 ? std::sqrt (sum / length) : 0.0;
        EXPECT_NEAR (blockmath::rms (block.data(), length), expected, 1.0e-6 * expected) << "length " << length;
    }
}

TEST (BlockMath, AllWithinFindsEveryBrokenOrLoudSample)
{
    // Noise up to 19 stays inside the limit of 20, so in the rounds below only the replaced sample
    // can make the check fail.
    const auto block = fervor::test::uniformNoise (37, 3, 19.0f);
    EXPECT_TRUE (blockmath::allWithin (block.data(), 37, 20.0f));

    auto edge = block;
    // The limit is inclusive and applies to both signs: exactly -20 still passes, while 20.001
    // below does not.
    edge[5] = -20.0f;
    EXPECT_TRUE (blockmath::allWithin (edge.data(), 37, 20.0f));

    // NaN is in the list because every ordered comparison with it is false, so a check that only
    // looks for samples above the limit would let it through.
    for (const auto bad : { 20.001f, -25.0f, std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity() })
    {
        // The first, an inner and the last of the 37 samples; 36 lies beyond the last full group
        // of eight.
        for (const int at : { 0, 8, 36 })
        {
            auto broken = block;
            broken[(size_t) at] = bad;
            EXPECT_FALSE (blockmath::allWithin (broken.data(), 37, 20.0f)) << bad << " at " << at;
        }
    }
}

TEST (BlockMath, SelectPicksByTheCondition)
{
    EXPECT_EQ (blockmath::select (true, 1.5f, -2.0f), 1.5f);
    EXPECT_EQ (blockmath::select (false, 1.5f, -2.0f), -2.0f);
    // NaN never equals itself, so EXPECT_EQ could not confirm that it was picked.
    EXPECT_TRUE (std::isnan (blockmath::select (true, std::numeric_limits<float>::quiet_NaN(), 0.0f)));
}

TEST (StereoBiquad, FiltersEachChannelExactlyAsTheLibraryFilter)
{
    const auto coefficients = juce::IIRCoefficients::makeHighPass (48000.0, 20.0, 0.7071);
    StereoBiquad stereo;
    stereo.setCoefficients (coefficients);
    juce::IIRFilter left, right;
    left.setCoefficients (coefficients);
    right.setCoefficients (coefficients);

    // Noise blocks of odd lengths, then silence long enough for the states to snap to zero.
    for (int block = 0; block < 40; ++block)
    {
        const auto length = 1 + (block * 37) % 300;
        const auto amplitude = block < 20 ? 0.7f : 0.0f;
        auto a = fervor::test::uniformNoise (length, (unsigned) (2 * block), amplitude);
        auto b = fervor::test::uniformNoise (length, (unsigned) (2 * block + 1), amplitude * 0.5f);
        auto expectedA = a, expectedB = b;

        stereo.process (a.data(), b.data(), length);
        left.processSamples (expectedA.data(), length);
        right.processSamples (expectedB.data(), length);

        // The comparison is exact, without a tolerance. It stops at the first differing block
        // because the filters live across the loop and later blocks would inherit the wrong state.
        ASSERT_EQ (a, expectedA) << "block " << block;
        ASSERT_EQ (b, expectedB) << "block " << block;
    }
}
} // namespace
