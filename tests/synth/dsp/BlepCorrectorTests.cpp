#include "synth/dsp/BlepCorrector.h"

#include <gtest/gtest.h>
#include <thread>

TEST (BlepCorrectorTables, StepStartsNearOneAndEndsAtZero)
{
    const auto& step = BlepCorrector::getStepTable();
    const auto& ramp = BlepCorrector::getRampTable();

    EXPECT_NEAR (step.front(), 1.0f, 0.001f);
    EXPECT_EQ (step.back(), 0.0f);
    EXPECT_NEAR (ramp.front(), 0.0f, 0.0001f);
    EXPECT_NEAR (ramp.back(), 0.0f, 1.0e-6f);

    // The residual dies away: the last tenth of the step table holds only a small ripple.
    for (size_t i = 145; i < step.size(); ++i)
        EXPECT_LT (std::abs (step[i]), 0.05f) << "at " << i;
}

TEST (BlepCorrectorTables, ConcurrentFirstUseSeesCompleteTables)
{
    // Every thread that asks for the tables gets the finished ones, whoever builds them.
    std::vector<std::thread> threads;
    std::vector<float> firstValues (8, -1.0f);
    for (size_t t = 0; t < firstValues.size(); ++t)
        threads.emplace_back ([&, t] { BlepCorrector c; firstValues[t] = BlepCorrector::getStepTable().front(); });
    for (auto& t : threads)
        t.join();

    for (auto v : firstValues)
        EXPECT_EQ (v, BlepCorrector::getStepTable().front());
}

TEST (BlepCorrector, ScaleIsLimitedToItsRange)
{
    BlepCorrector c;
    c.setScale (0.0f);
    EXPECT_FLOAT_EQ (c.getScale(), 0.001f);
    c.setScale (5.0f);
    EXPECT_FLOAT_EQ (c.getScale(), 1.0f);
    c.setScale (0.25f);
    EXPECT_FLOAT_EQ (c.getScale(), 0.25f);
}

TEST (BlepCorrector, CorrectionStartsAtItsSampleAndIsDroppedAfterTheTable)
{
    BlepCorrector c;
    c.setScale (1.0f);

    constexpr int blockSize = 8;
    const int i = 3;
    c.addCorrection ({ 0.5f - (float) i, 0.0f, 2.0f, 0.0f });
    EXPECT_FLOAT_EQ (c.getPending (0).rate, 8.0f);

    std::vector<float> block (blockSize, 0.0f);
    c.mixCorrections (block.data(), blockSize);

    for (int k = 0; k < i; ++k)
        EXPECT_EQ (block[(size_t) k], 0.0f) << "before the discontinuity, sample " << k;
    EXPECT_GT (block[(size_t) i], 1.5f);   // just after the jump the correction is close to its height

    // Position after the block: 0.5 - 3 + 8 = 5.5; 5.5 x 8 = 44 table points, still pending.
    ASSERT_EQ (c.getNumPending(), 1);
    EXPECT_FLOAT_EQ (c.getPending (0).position, 5.5f);

    int blocks = 1;
    while (c.getNumPending() > 0 && blocks < 10)
    {
        std::fill (block.begin(), block.end(), 0.0f);
        c.mixCorrections (block.data(), blockSize);
        ++blocks;
    }

    // 161 points at 8 per sample: gone once position x rate passes 161 (after 21 samples, block 3).
    EXPECT_EQ (blocks, 3);
    EXPECT_EQ (c.getNumPending(), 0);
}

TEST (BlepCorrector, TinyMeasuredJumpDisappears)
{
    BlepCorrector c;
    c.addCorrection ({ -2.0f, 0.0f, 2.0f, 0.0f });

    // A smooth ramp: no jump at sample 3.
    std::vector<float> block { 0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f };
    c.measureCorrections (block.data(), (int) block.size(), 1.0f);
    EXPECT_EQ (c.getNumPending(), 0);

    std::vector<float> silent (6, 0.0f);
    c.mixCorrections (silent.data(), (int) silent.size());
    for (auto v : silent)
        EXPECT_EQ (v, 0.0f);
}

TEST (BlepCorrector, MeasuredJumpTakesTheHeightInTheAudio)
{
    BlepCorrector c;
    c.setScale (1.0f);
    c.addCorrection ({ -2.0f, 0.0f, 2.0f, 0.0f });   // discontinuity at place 3 of the block

    std::vector<float> block { 0.5f, 0.5f, 0.5f, -0.25f, -0.25f, -0.25f };
    c.measureCorrections (block.data(), (int) block.size(), 1.0f);

    ASSERT_EQ (c.getNumPending(), 1);
    EXPECT_NEAR (c.getPending (0).height, 0.75f, 1.0e-6f);
    EXPECT_FLOAT_EQ (c.getPending (0).position, -3.0f);
}

// A jump between two samples (at time 3.4 here): measured on the sample after it, and corrected
// from that sample on, so the block leaves the old level smoothly instead of jumping first.
TEST (BlepCorrector, AFractionalJumpIsMeasuredAndCorrectedFromTheSampleAfterIt)
{
    for (const float p : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (p);
        BlepCorrector c;
        c.setScale (0.25f);
        c.addCorrection ({ p - 3.4f, 0.0f, 2.0f, 0.0f });

        std::vector<float> block (64, 0.5f);
        std::fill (block.begin() + 4, block.end(), -0.25f);
        c.measureCorrections (block.data(), (int) block.size(), p);

        ASSERT_EQ (c.getNumPending(), 1);
        EXPECT_NEAR (c.getPending (0).height, 0.75f, 1.0e-6f);

        c.mixCorrections (block.data(), (int) block.size());

        for (int k = 0; k < 4; ++k)
            EXPECT_EQ (block[(size_t) k], 0.5f) << k;

        EXPECT_GT (block[4], 0.3f);   // close to the old level just after the jump
        float largest = 0.0f;
        for (size_t k = 1; k < block.size(); ++k)
            largest = std::max (largest, std::abs (block[k] - block[k - 1]));
        EXPECT_LT (largest, 0.3f);
    }

    // The first sample after the jump lies beyond the block: left for the next block, which
    // measures it against the last sample before it.
    BlepCorrector c;
    c.addCorrection ({ 1.0f - 5.5f, 0.0f, 2.0f, 0.0f });
    std::vector<float> block (6, 0.5f);
    c.measureCorrections (block.data(), (int) block.size(), 1.0f);
    ASSERT_EQ (c.getNumPending(), 1);
    EXPECT_EQ (c.getPending (0).height, 2.0f);

    BlepCorrector next;
    next.processBlock (block.data(), (int) block.size());   // remembers the last sample, 0.5
    next.addCorrection ({ 1.0f + 0.5f, 0.0f, 2.0f, 0.0f });  // the jump half a sample before sample 0
    std::vector<float> after (6, -0.25f);
    next.measureCorrections (after.data(), (int) after.size(), 1.0f);
    ASSERT_EQ (next.getNumPending(), 1);
    EXPECT_NEAR (next.getPending (0).height, 0.75f, 1.0e-6f);
}

// Blocks of one sample: the jump is measured on the block it lands in and then only mixed, block
// after block, however close to that block the later ones still are.
TEST (BlepCorrector, AJumpIsMeasuredOnceAcrossBlocksOfOneSample)
{
    BlepCorrector c;
    c.setScale (0.25f);
    float sample = 0.5f;
    c.processBlock (&sample, 1);
    c.addCorrection ({ 1.0f + 0.4f, 0.0f, 2.0f, 0.0f });   // the jump 0.4 samples before the next sample

    std::vector<float> out;

    for (int k = 0; k < 80; ++k)
    {
        float s = -0.25f;
        c.measureCorrections (&s, 1, 1.0f);
        c.processBlock (&s, 1);
        out.push_back (s);
    }

    EXPECT_GT (out[0], 0.3f);   // it starts near the old level
    EXPECT_NEAR (out.back(), -0.25f, 0.01f);

    float largest = std::abs (out[0] - 0.5f);
    for (size_t k = 1; k < out.size(); ++k)
        largest = std::max (largest, std::abs (out[k] - out[k - 1]));
    EXPECT_LT (largest, 0.3f);
}

TEST (BlepCorrector, ClearEmptiesTheListSoTheNextBlockMixesNothing)
{
    BlepCorrector c;
    for (int i = 0; i < 5; ++i)
        c.addCorrection ({ (float) -i, 0.0f, 2.0f, 0.0f });

    // clear() may come from another thread; it never waits for the audio side.
    std::thread other ([&] { c.clear(); });
    other.join();

    EXPECT_EQ (c.getNumPending(), 0);
    std::vector<float> block (16, 0.0f);
    c.processBlock (block.data(), (int) block.size());
    for (auto v : block)
        EXPECT_EQ (v, 0.0f);
    EXPECT_EQ (c.getLastSample(), 0.0f);
}

TEST (BlepCorrector, ShortBlocksNeverReadBeforeTheirStart)
{
    // Exact-size heap blocks: the sanitizer build reports any read before sample 0.
    BlepCorrector c;
    c.setScale (1.0f);

    auto one = std::make_unique<float[]> (1);
    one[0] = 0.25f;
    c.processBlock (one.get(), 1);
    EXPECT_EQ (c.getLastSample(), 0.25f);
    EXPECT_EQ (c.getLastSlope(), 0.25f);   // against the last sample of the (empty) previous block

    // A correction in the last (only) sample of a 1-sample block keeps the slope before it.
    c.addCorrection ({ 0.3f, 0.0f, 2.0f, 0.0f });
    one[0] = -0.75f;
    c.processBlock (one.get(), 1);
    EXPECT_EQ (c.getLastSlope(), 0.25f);

    auto two = std::make_unique<float[]> (2);
    two[0] = 0.5f;
    two[1] = -0.5f;
    c.addCorrection ({ 0.3f - 1.0f, 0.0f, 2.0f, 0.0f });
    c.processBlock (two.get(), 2);
    EXPECT_FLOAT_EQ (c.getLastSlope(), 0.5f - (-0.75f));
}

TEST (BlepCorrector, FullListReplacesItsOldestCorrection)
{
    BlepCorrector c (4);
    for (int i = 0; i < 6; ++i)
        c.addCorrection ({ (float) -i, 0.0f, 1.0f + (float) i, 0.0f });

    EXPECT_EQ (c.getCapacity(), 4);
    ASSERT_EQ (c.getNumPending(), 4);
    EXPECT_EQ (c.getPending (0).height, 3.0f);
    EXPECT_EQ (c.getPending (3).height, 6.0f);

    // Growing keeps what is pending, in order, and makes room for more.
    c.reserve (8);
    c.addCorrection ({ -7.0f, 0.0f, 7.0f, 0.0f });
    EXPECT_EQ (c.getCapacity(), 8);
    ASSERT_EQ (c.getNumPending(), 5);
    EXPECT_EQ (c.getPending (0).height, 3.0f);
    EXPECT_EQ (c.getPending (0).position, -2.0f);
    EXPECT_EQ (c.getPending (4).height, 7.0f);
}

TEST (BlepCorrector, TakeAndAppendMoveCorrectionsBetweenCorrectors)
{
    BlepCorrector source, target;
    source.setScale (0.5f);
    source.addCorrection ({ -1.0f, 0.0f, 2.0f, 0.0f });
    source.addCorrection ({ -4.0f, 0.0f, -2.0f, 0.0f });

    BlepCorrection taken[8];
    const int n = source.takeCorrections (taken, 8);
    EXPECT_EQ (n, 2);
    EXPECT_EQ (source.getNumPending(), 0);

    target.appendCorrections (taken, n);
    ASSERT_EQ (target.getNumPending(), 2);
    EXPECT_EQ (target.getPending (1).height, -2.0f);
    EXPECT_EQ (target.getPending (1).rate, 4.0f);
}

// At a scale of 1/4 the tables are read 2 points per sample, at 1/16 half a point per sample:
// from the correction's own sample on, sample j after it holds the table read at j x rate times
// the height (steps) or slope (ramps), and nothing once the table has run out.
TEST (BlepCorrector, MixesTheResidualReadAtItsRateFromItsOwnSample)
{
    struct Case { const char* name; float height, slope; };
    for (const float scale : { 0.25f, 1.0f / 16.0f })
    {
        for (const auto& test : { Case { "step", 2.0f, 0.0f }, Case { "ramp", 0.0f, 0.5f } })
        {
            SCOPED_TRACE (std::string (test.name) + " at scale " + std::to_string (scale));
            const auto& table = test.height != 0.0f ? BlepCorrector::getStepTable() : BlepCorrector::getRampTable();
            const float amount = test.height != 0.0f ? test.height : test.slope;
            const float rate = scale * 8.0f;
            const int length = (int) std::ceil ((float) BlepCorrector::tableSize / rate);

            BlepCorrector c;
            c.setScale (scale);
            c.addCorrection ({ -5.0f, 0.0f, test.height, test.slope });

            std::vector<float> block ((size_t) (length + 40), 0.0f);
            c.mixCorrections (block.data(), (int) block.size());

            for (int k = 0; k < 5; ++k)
                EXPECT_EQ (block[(size_t) k], 0.0f) << k;
            for (int j = 0; j < length; ++j)
            {
                const float g = (float) j * rate;
                const auto w = (size_t) g;
                const float next = w + 1 < table.size() ? table[w + 1] : table[w];
                EXPECT_NEAR (block[(size_t) (5 + j)], (table[w] + (next - table[w]) * (g - (float) w)) * amount, 1.0e-6f) << j;
            }
            for (size_t k = (size_t) (5 + length); k < block.size(); ++k)
                EXPECT_EQ (block[k], 0.0f) << k;
            EXPECT_EQ (c.getNumPending(), 0);
        }
    }
}

// An owner adds each discontinuity with the block it falls in. Whether the audio comes in one
// long block or in blocks of any size (one sample included), the same residual is mixed in (up to
// the rounding of the positions as they advance block by block).
TEST (BlepCorrector, MixingDoesNotDependOnTheBlockSizes)
{
    struct Event { double time; float height, slope; };
    std::vector<Event> events;
    float sign = 1.0f;
    for (double t = 3.3; t < 2600.0; t += 37.71, sign = -sign)
        events.push_back ({ t, events.size() % 3 == 1 ? 0.0f : 2.0f * sign, events.size() % 3 == 0 ? 0.0f : 0.05f * sign });

    const auto render = [&] (float scale, const std::vector<int>& sizes)
    {
        BlepCorrector c;
        c.setScale (scale);
        std::vector<float> out (3000, 0.0f);
        size_t next = 0;
        int start = 0;
        for (size_t b = 0; start < (int) out.size(); ++b)
        {
            const int n = std::min (sizes[b % sizes.size()], (int) out.size() - start);
            for (; next < events.size() && events[next].time < (double) (start + n); ++next)
                c.addCorrection ({ (float) ((double) start - events[next].time), 0.0f, events[next].height, events[next].slope });

            c.mixCorrections (out.data() + start, n);
            start += n;
        }
        return out;
    };

    for (const float scale : { 0.001f, 0.02f, 0.3f, 1.0f })
    {
        SCOPED_TRACE (scale);
        const auto whole = render (scale, { 3000 });
        float largest = 0.0f;
        for (auto v : whole)
            largest = std::max (largest, std::abs (v));
        EXPECT_GT (largest, 0.5f);

        for (const auto& sizes : { std::vector<int> { 1 }, std::vector<int> { 7, 1, 64, 2, 513, 3 }, std::vector<int> { 512 } })
        {
            const auto cut = render (scale, sizes);
            for (size_t k = 0; k < whole.size(); ++k)
                ASSERT_NEAR (cut[k], whole[k], 1.0e-3f) << "sample " << k << ", blocks of " << sizes.front();
        }
    }
}

// An owner that filters the corrected block (the oscillators' DC high-pass) has both done in one
// pass, a few samples at a time. The result must be that of correcting the whole block and then
// filtering it, to the bit: the recorded sound of the synth depends on it.
TEST (BlepCorrector, CorrectingAndFilteringInOnePassGivesTheSameSamples)
{
    juce::IIRCoefficients highPass (0.97, -1.94, 0.97, 1.0, -1.939, 0.9401);
    const std::vector<int> sizes { 512, 3, 1, 64, 5, 4, 97, 2 };

    // Steps, ramps and both, added at fractional positions; the scale changes between blocks.
    const auto render = [&] (bool onePass)
    {
        BlepCorrector c;
        JuceBiquad filter;
        filter.setCoefficients (highPass);
        juce::Random random (7);
        std::vector<float> out;
        float value = 0.3f;

        for (size_t b = 0; b < 60; ++b)
        {
            const int n = sizes[b % sizes.size()];
            c.setScale (b % 7 == 3 ? 0.05f : 0.6f + 0.05f * (float) (b % 5));
            std::vector<float> block ((size_t) n);

            for (int k = 0; k < n; ++k)
            {
                block[(size_t) k] = value;
                if (random.nextFloat() < 0.08f)
                {
                    const float jump = random.nextFloat() - 0.5f;
                    const int kind = random.nextInt (3);
                    c.addCorrection ({ random.nextFloat() - (float) k, 0.0f, kind != 1 ? jump : 0.0f, kind != 0 ? 0.1f * jump : 0.0f });
                    value -= jump;
                }
            }

            if (onePass)
            {
                c.processBlock (block.data(), n, filter);
            }
            else
            {
                c.processBlock (block.data(), n);
                filter.processSamples (block.data(), n);
            }

            out.insert (out.end(), block.begin(), block.end());
        }

        return std::make_tuple (out, c.getLastSample(), c.getLastSlope(), c.getNumPending());
    };

    const auto [separate, lastSample, lastSlope, pending] = render (false);
    const auto [together, lastSampleTogether, lastSlopeTogether, pendingTogether] = render (true);

    ASSERT_EQ (separate.size(), together.size());
    for (size_t i = 0; i < separate.size(); ++i)
        ASSERT_EQ (separate[i], together[i]) << "sample " << i;

    EXPECT_EQ (lastSample, lastSampleTogether);
    EXPECT_EQ (lastSlope, lastSlopeTogether);
    EXPECT_EQ (pending, pendingTogether);
}
