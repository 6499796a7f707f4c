#include "effects/dsp/PartitionedConvolver.h"

#include <algorithm>

// The inner loops are built three times where the compiler can choose at run time: for processors
// with 512-bit or 256-bit vectors and for any other.
#if defined(__GNUC__) && ! defined(__clang__) && defined(__x86_64__)
 #define FERVOR_CONVOLVER_CLONES __attribute__ ((target_clones ("avx512f", "avx2", "default")))
#else
 #define FERVOR_CONVOLVER_CLONES
#endif

namespace
{
/** Partition sizes, and how many partitions of each before the next size takes over (the last
    size goes on to the end of the response). */
constexpr int levelSizes[] = { 128, 1024, 8192 };
constexpr int levelCounts[] = { 7, 7, 0 };
constexpr int numLevelSizes = 3;

/** The first taps, directly: out[p] = sum of head[i] x input[p - i] for p in [from, to). */
FERVOR_CONVOLVER_CLONES void directTaps (const float* head, const float* recentAtStep, float* out, int from, int to) noexcept
{
    for (int p = from; p < to; ++p)
        out[p] = 0.0f;

    for (int i = 0; i < PartitionedConvolver::headLength; ++i)
    {
        const auto tap = head[i];
        const auto* x = recentAtStep - i;

        for (int p = from; p < to; ++p)
            out[p] += tap * x[p];
    }
}

/** sum += a x b over n bins, all in split form. */
FERVOR_CONVOLVER_CLONES void multiplyAdd (float* __restrict sumRe, float* __restrict sumIm, const float* aRe,
                                          const float* aIm, const float* bRe, const float* bIm, int n) noexcept
{
    for (int k = 0; k < n; ++k)
    {
        sumRe[k] += aRe[k] * bRe[k] - aIm[k] * bIm[k];
        sumIm[k] += aRe[k] * bIm[k] + aIm[k] * bRe[k];
    }
}
} // namespace

PartitionedConvolver::PartitionedConvolver()
{
    setResponse (nullptr, 0);
}

PartitionedConvolver::~PartitionedConvolver() = default;

void PartitionedConvolver::setResponse (const float* response, int length)
{
    responseLength = std::max (0, length);
    const auto tap = [&] (int i) { return i < responseLength ? response[i] : 0.0f; };

    head.assign ((size_t) headLength, 0.0f);

    for (int i = 0; i < headLength; ++i)
        head[(size_t) i] = tap (i);

    recent.assign ((size_t) (2 * headLength - 1), 0.0f);
    mixed.assign ((size_t) headLength, 0.0f);
    levels.clear();
    cycle = headLength;

    std::vector<float> time;

    for (int start = headLength, s = 0; start < responseLength;)
    {
        const auto size = levelSizes[std::min (s, numLevelSizes - 1)];
        const auto remaining = (responseLength - start + size - 1) / size;
        const auto count = s < numLevelSizes - 1 ? std::min (remaining, levelCounts[s]) : remaining;

        Level level;
        level.partition = size;
        level.numPartitions = count;
        level.numBins = size + 1;
        level.fft = std::make_unique<RealFft> (2 * size);

        const auto spectraSize = (size_t) count * (size_t) level.numBins;
        level.responseRe.assign (spectraSize, 0.0f);
        level.responseIm.assign (spectraSize, 0.0f);
        level.inputRe.assign (spectraSize, 0.0f);
        level.inputIm.assign (spectraSize, 0.0f);
        level.sumRe.assign ((size_t) level.numBins, 0.0f);
        level.sumIm.assign ((size_t) level.numBins, 0.0f);
        level.collected.assign ((size_t) size, 0.0f);
        level.output.assign ((size_t) size, 0.0f);
        level.overlap.assign ((size_t) size, 0.0f);
        level.work.assign ((size_t) (2 * size), 0.0f);

        // Each partition zero-padded to twice its size; the inverse transform's gain is taken
        // out here.
        time.assign ((size_t) (2 * size), 0.0f);

        for (int j = 0; j < count; ++j)
        {
            for (int i = 0; i < size; ++i)
                time[(size_t) i] = tap (start + j * size + i) / (float) size;

            const auto offset = (size_t) j * (size_t) level.numBins;
            level.fft->forward (time.data(), level.responseRe.data() + offset, level.responseIm.data() + offset);
        }

        cycle = std::max (cycle, size);
        levels.push_back (std::move (level));
        start += count * size;
        ++s;
    }

    reset();
}

void PartitionedConvolver::reset() noexcept
{
    std::fill (recent.begin(), recent.end(), 0.0f);

    for (auto& level : levels)
    {
        for (auto* v : { &level.inputRe, &level.inputIm, &level.sumRe, &level.sumIm, &level.collected, &level.output,
                         &level.overlap })
            std::fill (v->begin(), v->end(), 0.0f);

        level.newest = 0;
    }

    phase = 0;
}

void PartitionedConvolver::process (const float* in, float* out, int n) noexcept
{
    auto* stepInput = recent.data() + headLength - 1;

    for (int done = 0; done < n;)
    {
        // Up to the end of the current step of headLength samples.
        const auto at = phase % headLength;
        const auto length = std::min (n - done, headLength - at);

        std::copy (in + done, in + done + length, stepInput + at);

        for (auto& level : levels)
            std::copy (in + done, in + done + length, level.collected.data() + phase % level.partition);

        directTaps (head.data(), stepInput, mixed.data(), at, at + length);

        for (auto& level : levels)
        {
            const auto* levelOut = level.output.data() + phase % level.partition;

            for (int p = 0; p < length; ++p)
                mixed[(size_t) (at + p)] += levelOut[p];
        }

        std::copy (mixed.data() + at, mixed.data() + at + length, out + done);

        done += length;
        phase += length;

        if (phase == cycle)
            phase = 0;

        if (phase % headLength == 0)
            endOfStep();
    }
}

void PartitionedConvolver::endOfStep() noexcept
{
    // The last headLength - 1 inputs are the history of the next step.
    std::copy (recent.begin() + headLength, recent.end(), recent.begin());

    for (auto& level : levels)
    {
        const auto into = phase % level.partition;

        if (into == 0)
            endOfPeriod (level);

        buildSlice (level, into / headLength);
    }
}

void PartitionedConvolver::endOfPeriod (Level& level) noexcept
{
    const auto size = level.partition;
    const auto bins = (size_t) level.numBins;

    // The newest input's spectrum takes the slot of the one no partition needs any more.
    level.newest = (level.newest + level.numPartitions - 1) % level.numPartitions;
    auto* newRe = level.inputRe.data() + (size_t) level.newest * bins;
    auto* newIm = level.inputIm.data() + (size_t) level.newest * bins;

    std::copy (level.collected.begin(), level.collected.end(), level.work.begin());
    std::fill (level.work.begin() + size, level.work.end(), 0.0f);
    level.fft->forward (level.work.data(), newRe, newIm);

    multiplyAdd (level.sumRe.data(), level.sumIm.data(), newRe, newIm, level.responseRe.data(), level.responseIm.data(),
                 level.numBins);
    level.fft->inverse (level.sumRe.data(), level.sumIm.data(), level.work.data());

    for (int i = 0; i < size; ++i)
        level.output[(size_t) i] = level.work[(size_t) i] + level.overlap[(size_t) i];

    std::copy (level.work.begin() + size, level.work.end(), level.overlap.begin());

    std::fill (level.sumRe.begin(), level.sumRe.end(), 0.0f);
    std::fill (level.sumIm.begin(), level.sumIm.end(), 0.0f);
}

void PartitionedConvolver::buildSlice (Level& level, int slice) noexcept
{
    // The next period's sum over partitions 1 .. m - 1, partition j meeting the input j - 1
    // periods older than the newest, spread evenly over the steps of the period.
    const auto bins = level.numBins;
    const auto units = (level.numPartitions - 1) * bins;

    if (units <= 0)
        return;

    const auto slices = level.partition / headLength;
    auto from = (int) ((long long) units * slice / slices);
    const auto to = (int) ((long long) units * (slice + 1) / slices);

    while (from < to)
    {
        const auto j = 1 + from / bins;
        const auto bin = from % bins;
        const auto count = std::min (bins - bin, to - from);
        const auto input = (size_t) ((level.newest + j - 1) % level.numPartitions) * (size_t) bins + (size_t) bin;
        const auto response = (size_t) j * (size_t) bins + (size_t) bin;

        multiplyAdd (level.sumRe.data() + bin, level.sumIm.data() + bin, level.inputRe.data() + input,
                     level.inputIm.data() + input, level.responseRe.data() + response,
                     level.responseIm.data() + response, count);
        from += count;
    }
}
