#include <gtest/gtest.h>
#include "effects/dsp/AudioHistoryBuffer.h"
#include "DspTestSignals.h"

#include <cmath>

using namespace dsptest;

namespace
{
constexpr int blockSize = 8;

/** Drains blocks of the given length until the write index sits at target. */
void advanceTo (AudioHistoryBuffer& history, int target, int step)
{
    auto block = silence (step);
    while (history.getWriteIndex() != target)
        history.mixInto (block);
}

/** The gain of sample i of a fading copy of m samples: linear in decibels from the level at the
    first sample towards -100 dB at the end. */
float fadeGain (float level, int i, int m)
{
    const float startDb = 20.0f * std::log10 (level);
    const float db = (-100.0f - startDb) * (float) i / (float) m + startDb;
    return std::pow (10.0f, db / 20.0f);
}
} // namespace

TEST (AudioHistoryBuffer, HoldsTenBlocksOfTwoChannelsCleared)
{
    AudioHistoryBuffer history;
    history.setSize (blockSize);

    EXPECT_EQ (history.getBuffer().getNumChannels(), 2);
    EXPECT_EQ (history.getLength(), 10 * blockSize);
    EXPECT_EQ (history.getWriteIndex(), 0);
    EXPECT_EQ (history.getBuffer().getMagnitude (0, history.getLength()), 0.0f);
}

// A fading copy written just before the ring's end comes back, wrapped, in the blocks that follow,
// each sample at its offset from the write index, then the ring is clear there.
TEST (AudioHistoryBuffer, ReadsBackAFadingCopyAtItsOffsetsAcrossTheWrap)
{
    AudioHistoryBuffer history;
    history.setSize (blockSize);
    advanceTo (history, 76, 4);   // four samples before the end

    const auto source = indexed (64);
    const double end = history.writeFadingCopy (10.0, source, 1.0f, 1.0f);
    EXPECT_DOUBLE_EQ (end, 18.0);

    auto out = silence (12);
    history.mixInto (out);
    EXPECT_EQ (history.getWriteIndex(), 8);

    for (int i = 0; i < 12; ++i)
    {
        const float expected = i < blockSize ? (float) (11 + i) * fadeGain (1.0f, i, blockSize) : 0.0f;
        EXPECT_NEAR (out.getSample (0, i), expected, 1.0e-4f) << "i " << i;
        EXPECT_NEAR (out.getSample (1, i), -expected, 1.0e-4f) << "i " << i;
    }

    // Drained: a full lap of the ring gives silence.
    auto lap = silence (10 * blockSize);
    history.mixInto (lap);
    EXPECT_EQ (lap.getMagnitude (0, lap.getNumSamples()), 0.0f);
}

TEST (AudioHistoryBuffer, FadingCopyResamplesAtItsRateAndFadesFromItsLevel)
{
    AudioHistoryBuffer history;
    history.setSize (blockSize);
    const auto source = indexed (64);

    history.writeFadingCopy (20.0, source, 0.5f, 1.5f);   // positions 21.5, 23, 24.5, ...

    auto out = silence (blockSize);
    history.mixInto (out);

    for (int i = 0; i < blockSize; ++i)
        EXPECT_NEAR (out.getSample (0, i), (20.0f + 1.5f * (float) (i + 1)) * fadeGain (0.5f, i, blockSize), 1.0e-4f) << "i " << i;
}

TEST (AudioHistoryBuffer, CopiesStopAtTheSourcesEnds)
{
    AudioHistoryBuffer history;
    history.setSize (blockSize);
    const auto source = indexed (12);

    // Start positions outside the source write nothing.
    for (const double start : { 0.0, -3.0, 12.0, 40.0 })
        EXPECT_EQ (history.writeFadingCopy (start, source, 1.0f, 1.0f), 0.0);

    // From 6.0 only 6 samples remain; those within one sample of the end keep the ring's content.
    history.writeFadingCopy (6.0, source, 1.0f, 1.0f);   // positions 7 .. 12: 7, 8, 9 written
    auto out = silence (blockSize);
    history.mixInto (out);

    EXPECT_NEAR (out.getSample (0, 0), 7.0f, 1.0e-4f);
    EXPECT_GT (out.getSample (0, 2), 0.0f);
    for (int i = 3; i < blockSize; ++i)
        EXPECT_EQ (out.getSample (0, i), 0.0f) << "i " << i;
}

TEST (AudioHistoryBuffer, ClearRangeWrapsAtTheRingsEnd)
{
    AudioHistoryBuffer history;
    history.setSize (blockSize);
    advanceTo (history, 76, 4);

    const auto source = indexed (64);
    history.writeFadingCopy (10.0, source, 1.0f, 1.0f);   // ring 76 .. 79, 0 .. 3
    history.clearRange (78, 4);                          // clears 78, 79, 0, 1

    auto out = silence (blockSize);
    history.mixInto (out);

    for (int i = 0; i < blockSize; ++i)
    {
        const bool cleared = i >= 2 && i < 6;
        EXPECT_EQ (out.getSample (0, i) == 0.0f, cleared) << "i " << i;
    }
}
