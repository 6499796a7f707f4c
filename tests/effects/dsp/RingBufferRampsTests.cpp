/*
 * Checks the ring helpers that move or mix a block to or from a circular buffer under a linear
 * gain ramp, comparing each result with a plain per-sample formula. Ring and block are filled with
 * values that encode channel and index, so a misplaced sample shows as a wrong number. One
 * dispatcher maps an operation onto the four helpers, so the same loops cover them all. Expected
 * values come from the fill functions rather than the buffers, because the call under test changes
 * one of them.
 */
#include <gtest/gtest.h>
#include "effects/dsp/RingBufferRamps.h"

#include <functional>

namespace
{
// ringValue ends in .5 and blockValue is positive for the channels used here, so a -7 left in a
// block means the sample was not written.
constexpr float sentinel = -7.0f;

juce::AudioBuffer<float> filled (int channels, int length, std::function<float (int ch, int i)> value)
{
    juce::AudioBuffer<float> b (channels, length);

    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
            b.setSample (ch, i, value (ch, i));

    return b;
}

// Channels sit 100 apart and the ring's values end in .5, so a swapped channel or buffer cannot
// match by chance: blockValue (1, 3) is 104, ringValue (1, 3) is -96.5.
float blockValue (int ch, int j) { return 1.0f + (float) j + 100.0f * (float) ch; }
float ringValue (int ch, int i)  { return 0.5f + (float) i - 100.0f * (float) ch; }

// Dividing by n rather than n - 1 leaves g1 for the sample after the block, so a following ramp
// from g1 repeats no gain: 0 to 1 over 5 samples gives 0, 0.2, 0.4, 0.6, 0.8.
float rampGain (float g0, float g1, int j, int n) { return g0 + (g1 - g0) * (float) j / (float) n; }

enum class Op { write, read, add, addInto };

const char* name (Op op)
{
    switch (op)
    {
        case Op::write:   return "write";
        case Op::read:    return "read";
        case Op::add:     return "add";
        case Op::addInto: return "add into the ring";
    }

    return "";
}

// The destination comes first in each helper, so ring and block swap places between the cases, and
// the index follows the ring. Tests that leave n at -1 expect the whole block to be processed.
void run (Op op, juce::AudioBuffer<float>& ring, juce::AudioBuffer<float>& block, int index, float g0, float g1, int n = -1)
{
    switch (op)
    {
        case Op::write: ringWriteWithRamp (ring, index, block, g0, g1, n); break;
        case Op::read:  ringReadWithRamp (block, ring, index, g0, g1, n); break;
        case Op::add:   ringAddWithRamp (block, ring, index, g0, g1, n); break;
        case Op::addInto: ringAddBlockWithRamp (ring, index, block, g0, g1, n); break;
    }
}
} // namespace

// Every operation at every start index, with blocks shorter than, as long as and longer than the
// ring: sample j of the block meets ring sample (index + j) mod length, with gain
// g0 + (g1 - g0) j / n, and nothing else changes.
TEST (RingBufferRamps, EachSampleMeetsItsRingSampleWithTheRampGainAcrossTheWrap)
{
    const int ringLength = 16;

    for (const Op op : { Op::write, Op::read, Op::add, Op::addInto })
        for (const int n : { 5, 16, 37 })
            for (const int index : { 0, 3, 11, 15 })
                for (const auto& [g0, g1] : { std::pair (0.0f, 1.0f), std::pair (1.0f, 1.0f), std::pair (0.8f, 0.2f) })
                {
                    auto ring = filled (2, ringLength, ringValue);
                    auto block = filled (2, n, blockValue);
                    run (op, ring, block, index, g0, g1);

                    SCOPED_TRACE (testing::Message() << name (op) << " n " << n << " index " << index << " gains " << g0 << " " << g1);

                    for (int ch = 0; ch < 2; ++ch)
                    {
                        if (op == Op::write)
                        {
                            // The last write to each ring sample wins (a block longer than the ring laps it).
                            for (int i = 0; i < ringLength; ++i)
                            {
                                // Distance from the start index forward to ring sample i, which is
                                // also the first block sample to land there. Adding ringLength
                                // keeps the remainder from going negative when i lies before
                                // index.
                                const int lap = ((i - index + ringLength) % ringLength);
                                // Steps on by whole laps to the last block sample landing on i.
                                // With n 37, index 3 and i 5, lap is 2 and two more laps fit, so j
                                // is 34, and (3 + 34) % 16 is 5 again.
                                const int j = lap + ((n - 1 - lap) / ringLength) * ringLength;
                                // A lap of n or more means a short block never reached this ring
                                // sample, so it must keep its old value.
                                const float expected = lap < n ? blockValue (ch, j) * rampGain (g0, g1, j, n) : ringValue (ch, i);
                                ASSERT_NEAR (ring.getSample (ch, i), expected, 1.0e-4f) << "ch " << ch << " i " << i;
                            }
                        }
                        else if (op == Op::addInto)
                        {
                            // Every block sample lands on its ring sample; laps add up.
                            for (int i = 0; i < ringLength; ++i)
                            {
                                float expected = ringValue (ch, i);

                                for (int j = 0; j < n; ++j)
                                    if ((index + j) % ringLength == i)
                                        expected += blockValue (ch, j) * rampGain (g0, g1, j, n);

                                // Up to three block samples add to one ring sample when n is 37,
                                // so rounding builds up and the tolerance is wider than for a
                                // write.
                                ASSERT_NEAR (ring.getSample (ch, i), expected, 1.0e-3f) << "ch " << ch << " i " << i;
                            }
                        }
                        else
                        {
                            for (int j = 0; j < n; ++j)
                            {
                                const float fromRing = ringValue (ch, (index + j) % ringLength) * rampGain (g0, g1, j, n);
                                const float expected = op == Op::read ? fromRing : blockValue (ch, j) + fromRing;
                                ASSERT_NEAR (block.getSample (ch, j), expected, 1.0e-4f) << "ch " << ch << " j " << j;
                            }

                            for (int i = 0; i < ringLength; ++i)
                                ASSERT_EQ (ring.getSample (ch, i), ringValue (ch, i));
                        }
                    }
                }
}

// A fade written across the ring's end rises in equal steps on both sides of the join: no click.
TEST (RingBufferRamps, AFadeAcrossTheRingsEndHasNoStep)
{
    const int ringLength = 100;
    const int n = 40;
    auto ring = filled (1, ringLength, [] (int, int) { return 0.0f; });
    auto ones = filled (1, n, [] (int, int) { return 1.0f; });

    // Indices 80 to 99 receive gains 0 to 0.475 and indices 0 to 19 receive 0.5 to 0.975, so the
    // join falls in the middle of the fade.
    ringWriteWithRamp (ring, 80, ones, 0.0f, 1.0f);

    auto readBack = filled (1, n, [] (int, int) { return 0.0f; });
    // Unit gain at both ends, so the slope measured below comes from the write alone.
    ringReadWithRamp (readBack, ring, 80, 1.0f, 1.0f);

    for (int j = 1; j < n; ++j)
        ASSERT_NEAR (readBack.getSample (0, j) - readBack.getSample (0, j - 1), 1.0f / n, 1.0e-5f) << "j " << j;

    EXPECT_EQ (readBack.getSample (0, 0), 0.0f);
}

TEST (RingBufferRamps, IndicesOutsideTheRingChangeNothing)
{
    // Index 16 equals the ring's length and is the first one outside it: a start index is refused,
    // not wrapped.
    for (const Op op : { Op::write, Op::read, Op::add, Op::addInto })
        for (const int index : { -1, 16, 1000 })
        {
            auto ring = filled (2, 16, ringValue);
            auto block = filled (2, 8, blockValue);
            run (op, ring, block, index, 1.0f, 1.0f);

            for (int ch = 0; ch < 2; ++ch)
            {
                for (int i = 0; i < 16; ++i)
                    ASSERT_EQ (ring.getSample (ch, i), ringValue (ch, i)) << name (op) << " " << index;
                for (int j = 0; j < 8; ++j)
                    ASSERT_EQ (block.getSample (ch, j), blockValue (ch, j)) << name (op) << " " << index;
            }
        }
}

TEST (RingBufferRamps, OnlySharedChannelsAndTheGivenCountMove)
{
    auto ring = filled (2, 16, ringValue);
    auto mono = filled (1, 8, blockValue);
    // Three samples from index 14 land on 14, 15 and 0, so the count ends just after the wrap.
    ringWriteWithRamp (ring, 14, mono, 1.0f, 1.0f, 3);

    EXPECT_EQ (ring.getSample (0, 14), blockValue (0, 0));
    EXPECT_EQ (ring.getSample (0, 0), blockValue (0, 2));
    EXPECT_EQ (ring.getSample (0, 1), ringValue (0, 1));   // past the count
    EXPECT_EQ (ring.getSample (1, 14), ringValue (1, 14)); // the block has no channel 1

    auto block = filled (2, 8, [] (int, int) { return sentinel; });
    ringReadWithRamp (block, ring, 15, 1.0f, 1.0f, 2);
    // The mono write left ring channel 1 alone, so its original values are what this read has to
    // find.
    EXPECT_EQ (block.getSample (1, 1), ringValue (1, 0));
    EXPECT_EQ (block.getSample (1, 2), sentinel);
}
