/*
 * Checks a sample queue that stores one sample fewer than its capacity and drops what does not
 * fit. The inputs are rising ramps, so a sample's value tells its place in the stream and a lost,
 * repeated or reordered one shows up as a wrong number. Besides plain push and pop, the tests
 * cover two ways of fetching the newest samples, both of which leave the queue with nothing ready,
 * and resizing, which clears it. The last test runs one writer and one reader thread against the
 * same queue.
 */
#include <gtest/gtest.h>
#include "core/dsp/SampleFifo.h"
#include <numeric>

namespace
{
// Starting at 1 by default keeps the samples distinct from the 0 of cleared storage and the -1
// that marks untouched output; element i holds start + i.
std::vector<float> ramp (int n, float start = 1.0f)
{
    std::vector<float> v ((size_t) n);
    std::iota (v.begin(), v.end(), start);
    return v;
}
} // namespace

TEST (SampleFifo, FreshFifoAcceptsCapacityMinusOneAndDropsTheRest)
{
    SampleFifo fifo;
    const auto input = ramp (600);

    fifo.push (input.data(), 600);
    EXPECT_EQ (fifo.getNumReady(), 511);

    fifo.push (input.data(), 10);   // full: nothing written
    EXPECT_EQ (fifo.getNumReady(), 511);

    std::vector<float> out (600, -1.0f);
    EXPECT_EQ (fifo.pop (out.data(), 600), 511);
    EXPECT_EQ (out[0], 1.0f);
    EXPECT_EQ (out[510], 511.0f);   // the first 511 in order; 512.. were dropped
    // The marker survives, so pop leaves the destination beyond the returned count untouched.
    EXPECT_EQ (out[511], -1.0f);
}

TEST (SampleFifo, WrapsRoundTheEndInOrder)
{
    SampleFifo fifo;
    std::vector<float> out (600);

    const auto first = ramp (300);
    fifo.push (first.data(), 300);
    EXPECT_EQ (fifo.pop (out.data(), 200), 200);

    const auto second = ramp (400, 1000.0f);   // crosses the end of the array
    // Writing resumes at 300 of 512: 212 samples fit before the end and 188 continue at the start.
    // With the 100 still unread from the first push, 500 are ready.
    fifo.push (second.data(), 400);
    EXPECT_EQ (fifo.getNumReady(), 500);

    EXPECT_EQ (fifo.pop (out.data(), 600), 500);
    // The first 200 were popped above, so the oldest remaining sample is 201, and 300 at index 99
    // is the last of the first ramp.
    EXPECT_EQ (out[0], 201.0f);
    EXPECT_EQ (out[99], 300.0f);
    for (int i = 0; i < 400; ++i)
        ASSERT_EQ (out[(size_t) (100 + i)], 1000.0f + (float) i);

    EXPECT_EQ (fifo.pop (out.data(), 0), 0);
    fifo.push (second.data(), 0);
    EXPECT_EQ (fifo.getNumReady(), 0);
}

TEST (SampleFifo, PopReturnsOnlyWhatIsReady)
{
    SampleFifo fifo;
    const auto input = ramp (300);
    std::vector<float> out (500);
    fifo.push (input.data(), 300);
    fifo.pop (out.data(), 200);
    EXPECT_EQ (fifo.pop (out.data(), 500), 100);
}

TEST (SampleFifo, ReadLatestKeepsTheNewestAsARing)
{
    SampleFifo fifo;
    const auto input = ramp (511);
    fifo.push (input.data(), 511);

    juce::Array<float> dest;
    dest.resize (128);
    dest.fill (-1.0f);

    EXPECT_EQ (fifo.readLatest (dest, -1), 0);   // negative start: nothing changes
    EXPECT_EQ (fifo.getNumReady(), 511);

    EXPECT_EQ (fifo.readLatest (dest, 100), 128);
    // The newest 128 (384..511): the first 28 go to 100..127, the rest continue at 0.
    EXPECT_EQ (dest[100], 384.0f);
    EXPECT_EQ (dest[127], 411.0f);
    EXPECT_EQ (dest[0], 412.0f);
    EXPECT_EQ (dest[99], 511.0f);
    // The 383 older samples that did not fit into dest are discarded as well, not kept for the
    // next read.
    EXPECT_EQ (fifo.getNumReady(), 0);
}

TEST (SampleFifo, ReadLastSamplesGrowsOnceThenCopiesTheMostRecent)
{
    SampleFifo fifo;
    const auto input = ramp (400);
    fifo.push (input.data(), 400);

    std::vector<float> dest (256, -1.0f);
    fifo.readLastSamples (dest.data(), 256);   // 512 < 2 * 256 + 1: resized and emptied
    EXPECT_EQ (fifo.getCapacity(), 513);
    for (auto v : dest)
        ASSERT_EQ (v, 0.0f);

    // The capacity of 513 now meets 2 * 256 + 1, so the next read copies instead of resizing. The
    // 400 samples pushed earlier were lost in the resize.
    fifo.push (input.data(), 300);
    fifo.readLastSamples (dest.data(), 256);
    EXPECT_EQ (dest.front(), 45.0f);    // 300 - 256 + 1
    EXPECT_EQ (dest.back(), 300.0f);
    EXPECT_EQ (fifo.getNumReady(), 0);

    // Samples already read are still found behind the write index.
    fifo.push (input.data(), 100);
    // Only 100 samples are new, so the other 156 come from those already read: 300 - 156 + 1 = 145
    // is the first, and the new ramp starts at index 156.
    fifo.readLastSamples (dest.data(), 256);
    EXPECT_EQ (dest[0], 145.0f);
    EXPECT_EQ (dest[155], 300.0f);
    EXPECT_EQ (dest[156], 1.0f);
    EXPECT_EQ (dest[255], 100.0f);
}

TEST (SampleFifo, SetSizeEmptiesAndZeroFills)
{
    SampleFifo fifo;
    const auto input = ramp (100);
    fifo.push (input.data(), 100);

    fifo.setSize (64);
    EXPECT_EQ (fifo.getCapacity(), 64);
    EXPECT_EQ (fifo.getNumReady(), 0);

    fifo.push (input.data(), 100);
    EXPECT_EQ (fifo.getNumReady(), 63);

    std::vector<float> last (10);
    // 2048 is far above the 2 * 10 + 1 that a read of 10 needs, so the read does not resize and
    // the zeros must come from setSize itself.
    fifo.setSize (2048);
    fifo.readLastSamples (last.data(), 10);
    for (auto v : last)
        ASSERT_EQ (v, 0.0f);
}

TEST (SampleFifo, WriterAndReaderThreadsSeeEverySampleInOrder)
{
    SampleFifo fifo;
    // Every whole number up to 200000 has an exact float value, so the reader can compare samples
    // with its counter for equality.
    constexpr int total = 200000;
    std::atomic<bool> done { false };

    std::thread writer ([&]
    {
        std::vector<float> block (64);
        int next = 0;
        while (next < total)
        {
            const int n = std::min (64, total - next);
            for (int i = 0; i < n; ++i)
                block[(size_t) i] = (float) (next + i);

            const int before = fifo.getNumReady();
            // push drops what does not fit, so the writer first makes sure the whole block has
            // room. The reader can only free more space between this check and the push, as no
            // other thread writes.
            if (before + n <= fifo.getCapacity() - 1)
            {
                fifo.push (block.data(), n);
                next += n;
            }
            else
            {
                std::this_thread::yield();
            }
        }
        done = true;
    });

    int expected = 0;
    std::vector<float> out (100);
    while (expected < total)
    {
        // A pop may return anything from 0 to 100 samples, so the counter advances by what arrived
        // and not by the block size.
        const int n = fifo.pop (out.data(), 100);
        for (int i = 0; i < n; ++i)
            ASSERT_EQ (out[(size_t) i], (float) expected++);
        if (n == 0)
            std::this_thread::yield();
    }

    writer.join();
    EXPECT_TRUE (done);
}
