// Smoothed designs and processing states: parameter glides without zipper steps, reset, exact
// silence after a tail, and results that do not depend on sample rate splitting into blocks.

#include "support/dsp/FilterMeasurement.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
using namespace fervor::test;
using SmoothedLowPass = Dsp::SmoothedFilterDesign<Dsp::RBJ::Design::LowPass, 2, Dsp::DirectFormI>;
using PlainLowPass = Dsp::FilterDesign<Dsp::RBJ::Design::LowPass, 2, Dsp::DirectFormI>;

template <class FilterType>
void setLowPass (FilterType& f, double sampleRate, double cutoff, double q)
{
    f.setParam (0, sampleRate);
    f.setParam (1, cutoff);
    f.setParam (2, q);
    f.reset();
}

struct JumpCase
{
    const char* what;
    std::function<std::unique_ptr<Dsp::Filter>()> smoothed, abrupt;
    double tone, q, fromHz, toHz;
    double smoothedLimit; // largest step while changing, over the larger steady-state step
    double abruptMinimum; // the same for an instant change: shows that the test sees steps
};

template <class Design>
JumpCase jumpCase (const char* what, double tone, double q, double fromHz, double toHz, double limit, double minimum)
{
    return { what,
             [] { return std::make_unique<Dsp::SmoothedFilterDesign<Design, 2, Dsp::DirectFormI>> (1024); },
             [] { return std::make_unique<Dsp::FilterDesign<Design, 2, Dsp::DirectFormI>>(); },
             tone, q, fromHz, toHz, limit, minimum };
}

/** The largest step in the 4000 samples after a cutoff jump at sample 24000, over the larger of
    the largest steps in the steady states before and after. */
double stepRatioOfJump (Dsp::Filter& filter, const JumpCase& jc)
{
    constexpr double fs = 48000.0;
    filter.setParam (0, fs);
    filter.setParam (1, jc.fromHz);
    filter.setParam (2, jc.q);
    filter.reset();

    auto channels = replicate (makeSine (jc.tone, fs, 48000, 0.5), 2);
    processInBlocks (filter, channels, 512, 0, 24000);
    filter.setParam (1, jc.toHz);
    processInBlocks (filter, channels, 512, 24000);

    const auto& out = channels[0];
    const double steady = std::max (largestStep (out, 20000, 4000), largestStep (out, 44000, 4000));
    return largestStep (out, 24000, 4000) / steady;
}

TEST (SmoothedDesign, CutoffJumpsGlideWithoutZipperSteps)
{
    using namespace Dsp::RBJ::Design;
    const std::vector<JumpCase> cases {
        jumpCase<LowPass> ("low-pass opening above its tone", 300.0, 0.7071, 300.0, 6000.0, 1.1, 3.0),
        jumpCase<LowPass> ("resonant low-pass opening above its tone", 300.0, 3.0, 300.0, 6000.0, 1.25, 5.0),
        jumpCase<HighPass> ("high-pass opening below its tone", 5000.0, 0.7071, 10000.0, 200.0, 1.05, 1.3),
    };

    for (const auto& jc : cases)
    {
        auto smoothed = jc.smoothed();
        auto abrupt = jc.abrupt();
        EXPECT_LE (stepRatioOfJump (*smoothed, jc), jc.smoothedLimit) << jc.what;
        EXPECT_GE (stepRatioOfJump (*abrupt, jc), jc.abruptMinimum) << jc.what;
    }
}

TEST (SmoothedDesign, GlideTakesTheTransitionLengthAndMovesGradually)
{
    constexpr double fs = 48000.0;
    const auto input = makeSine (2000.0, fs, 16384, 0.5);

    SmoothedLowPass smoothed (1024);
    setLowPass (smoothed, fs, 8000.0, 0.7071);

    auto channels = replicate (input, 2);
    processInBlocks (smoothed, channels, 256, 0, 8192);
    smoothed.setParam (1, 200.0);

    processInBlocks (smoothed, channels, 1, 8192, 8192 + 1023);
    EXPECT_TRUE (smoothed.isInTransition());
    processInBlocks (smoothed, channels, 1, 8192 + 1023, 8192 + 1024);
    EXPECT_FALSE (smoothed.isInTransition());
    processInBlocks (smoothed, channels, 256, 8192 + 1024);

    const auto& out = channels[0];
    const double startLevel = rms (out, 8192 - 1200, 1200);
    const double endLevel = rms (out, 16384 - 4800, 4800);
    const double expectedEnd = 0.5 / std::sqrt (2.0) * std::abs (smoothed.response (2000.0 / fs));

    EXPECT_NEAR (startLevel, 0.5 / std::sqrt (2.0), 0.01);
    EXPECT_NEAR (endLevel, expectedEnd, 0.002);

    // The cutoff moves evenly in octaves: midway through the glide it stands near 1.26 kHz, so
    // the level lies clearly between both ends, and it never falls by more than 8 dB per 96
    // samples (two cycles of the 2 kHz sine).
    const double midLevel = rms (out, 8192 + 480, 96);
    EXPECT_LT (midLevel, startLevel * 0.6);
    EXPECT_GT (midLevel, endLevel * 3.0);

    double previous = rms (out, 8192, 96);
    for (int pos = 8192 + 96; pos < 8192 + 1024; pos += 96)
    {
        const double level = rms (out, pos, 96);
        EXPECT_GT (level, previous * 0.4) << "at sample " << pos;
        EXPECT_LT (level, previous * 1.02) << "at sample " << pos;
        previous = level;
    }
}

TEST (SmoothedDesign, GlideStepsEvenlyInOctavesAtEveryInterval)
{
    // A plain design retuned by hand along the glide's path: the first interval (one sample short)
    // keeps the old coefficients, then every interval takes the cutoff of its last sample, the
    // last sample the target. Both glides of a restarted sweep, up and down, must match it.
    constexpr double fs = 48000.0, q = 2.0;
    constexpr int length = 1024, interval = SmoothedLowPass::coefficientInterval;
    const auto noise = makeNoise (3 * length);

    SmoothedLowPass smoothed (length);
    PlainLowPass plain;
    setLowPass (smoothed, fs, 8000.0, q);
    setLowPass (plain, fs, 8000.0, q);

    std::vector<double> a (noise.begin(), noise.end()), b = a;
    auto run = [] (Dsp::Filter& f, std::vector<double>& x, int start, int n)
    {
        double* ptrs[] = { x.data() + start, nullptr };
        f.process (n, ptrs);
    };

    struct Glide { int start, length; double from, to; };
    // The second glide starts from where the first one stands when it is cut short.
    const double cut = 8000.0 * std::pow (300.0 / 8000.0, 600.0 / length);
    for (const Glide& g : { Glide { 0, 601, 8000.0, 300.0 }, Glide { 601, length, cut, 12000.0 } })
    {
        smoothed.setParam (1, g.to);
        run (smoothed, a, g.start, g.length);

        int pos = g.start;
        run (plain, b, pos, interval - 1);
        pos += interval - 1;

        for (int elapsed = interval; elapsed <= length && pos < g.start + g.length; elapsed += interval)
        {
            plain.setParam (1, g.from * std::pow (g.to / g.from, (double) elapsed / length));
            const int n = std::min ({ interval, g.start + g.length - pos, elapsed == length ? 1 : interval });
            run (plain, b, pos, n);
            pos += n;
        }

        run (plain, b, pos, g.start + g.length - pos);
    }

    plain.setParam (1, 12000.0);
    run (smoothed, a, 601 + length, (int) a.size() - 601 - length);
    run (plain, b, 601 + length, (int) b.size() - 601 - length);

    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_NEAR (a[i], b[i], 1.0e-9) << "sample " << i;
}

TEST (SmoothedDesign, ResetClearsStateAndEndsTheGlide)
{
    constexpr double fs = 44100.0;
    SmoothedLowPass filter (1024);
    setLowPass (filter, fs, 1500.0, 3.0);

    auto impulse = replicate (std::vector<float> (2048, 0.0f), 2);
    impulse[0][0] = impulse[1][0] = 1.0f;
    auto fresh = impulse;
    processInBlocks (filter, fresh, 512);

    auto noise = replicate (makeNoise (4096), 2);
    processInBlocks (filter, noise, 512);
    filter.setParam (1, 9000.0);
    processInBlocks (filter, noise, 100, 0, 300);
    filter.setParam (1, 1500.0);
    processInBlocks (filter, noise, 100, 300, 600);
    EXPECT_TRUE (filter.isInTransition());

    filter.reset();
    EXPECT_FALSE (filter.isInTransition());

    auto again = impulse;
    processInBlocks (filter, again, 512);
    EXPECT_EQ (again, fresh);

    filter.reset();
    auto silence = replicate (std::vector<float> (1024, 0.0f), 2);
    processInBlocks (filter, silence, 64);
    for (const auto& ch : silence)
        for (auto v : ch)
            ASSERT_EQ (v, 0.0f);
}

TEST (FilterStates, TailsDecayToExactSilence)
{
    Dsp::FilterDesign<Dsp::RBJ::Design::LowPass, 1, Dsp::DirectFormI> df1;
    Dsp::FilterDesign<Dsp::RBJ::Design::LowPass, 1, Dsp::DirectFormII> df2;

    for (Dsp::Filter* f : { (Dsp::Filter*) &df1, (Dsp::Filter*) &df2 })
    {
        setLowPass (*f, 48000.0, 100.0, 8.0);
        auto channels = replicate (makeNoise (4800), 1);
        channels[0].resize (48000 * 3, 0.0f);
        processInBlocks (*f, channels, 480);

        for (int i = 48000 * 3 - 100; i < 48000 * 3; ++i)
            ASSERT_EQ (channels[0][(size_t) i], 0.0f) << "sample " << i;
    }
}

class BlockSplitTest : public ::testing::TestWithParam<double> {};

TEST_P (BlockSplitTest, BlockSizesGiveTheResultOfOneBigBlock)
{
    const double fs = GetParam();
    constexpr int half = 15360; // a block boundary for every size below
    const auto input = makeNoise (2 * half + 777);

    auto run = [&] (int blockSize)
    {
        SmoothedLowPass filter (1024);
        setLowPass (filter, fs, 800.0, 2.0);
        filter.setParam (1, 5000.0);

        auto channels = replicate (input, 2);
        channels[1] = makeNoise ((int) input.size(), 99);
        processInBlocks (filter, channels, blockSize, 0, half);
        filter.setParam (1, 300.0);
        filter.setParam (2, 0.8);
        processInBlocks (filter, channels, blockSize, half);
        return channels;
    };

    const auto reference = run (2 * half + 777);

    for (int blockSize : { 1, 64, 480, 512 })
    {
        const auto result = run (blockSize);
        EXPECT_EQ (result, reference) << "block size " << blockSize << " at " << fs << " Hz";
    }
}

INSTANTIATE_TEST_SUITE_P (SampleRates, BlockSplitTest, ::testing::Values (44100.0, 48000.0, 96000.0),
                          [] (const auto& info) { return std::to_string ((int) info.param); });

TEST (SmoothedDesign, SampleRateChangesApplyAtOnce)
{
    SmoothedLowPass filter (1024);
    setLowPass (filter, 44100.0, 1000.0, 0.7071);

    filter.setParam (0, 96000.0);
    EXPECT_FALSE (filter.isInTransition());

    PlainLowPass reference;
    setLowPass (reference, 96000.0, 1000.0, 0.7071);
    EXPECT_EQ (filter.response (0.01), reference.response (0.01));

    auto a = replicate (makeNoise (2048), 2);
    auto b = a;
    processInBlocks (filter, a, 256);
    processInBlocks (reference, b, 256);
    EXPECT_EQ (a, b);
}

TEST (SmoothedDesign, NoTransitionSamplesMeansImmediateChanges)
{
    SmoothedLowPass filter (0);
    setLowPass (filter, 48000.0, 1000.0, 0.7071);
    filter.setParam (1, 5000.0);
    EXPECT_FALSE (filter.isInTransition());
    EXPECT_EQ (filter.getTransitionSamples(), 0);
}

} // namespace

namespace
{
TEST (SmoothedDesign, DoubleAndFloatChannelsFilterAlike)
{
    SmoothedLowPass single (1024), twice (1024);
    setLowPass (single, 48000.0, 700.0, 1.5);
    setLowPass (twice, 48000.0, 700.0, 1.5);
    single.setParam (1, 3000.0);
    twice.setParam (1, 3000.0);

    const auto noise = makeNoise (4096);
    auto floats = replicate (noise, 2);
    std::vector<std::vector<double>> doubles (2, std::vector<double> (noise.begin(), noise.end()));

    processInBlocks (single, floats, 100);
    double* ptrs[] = { doubles[0].data(), doubles[1].data() };
    twice.process ((int) noise.size(), ptrs);

    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < noise.size(); ++i)
            ASSERT_NEAR (floats[c][i], doubles[c][i], 1.0e-6) << "channel " << c << ", sample " << i;
}
} // namespace

namespace
{
TEST (FilterStates, ANonNumberInTheInputDoesNotStayInTheFilter)
{
    SmoothedLowPass filter (1024);
    setLowPass (filter, 48000.0, 2000.0, 0.7071);

    auto broken = replicate (makeSine (500.0, 48000.0, 4096), 2);
    broken[0][100] = std::numeric_limits<float>::quiet_NaN();
    broken[1][200] = std::numeric_limits<float>::infinity();
    processInBlocks (filter, broken, 512);

    // From the next block on the output is finite and filters as before.
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 512; i < 4096; ++i)
            ASSERT_TRUE (std::isfinite (broken[c][i])) << "channel " << c << ", sample " << i;

    EXPECT_NEAR (rms (broken[0], 2048, 2048), 0.5 / std::sqrt (2.0), 0.01);
}
} // namespace

namespace
{
TEST (SmoothedDesign, AMonoSignalFiltersAsEachChannelWouldOnItsOwn)
{
    // Identical channels in a filter whose two states are in step are filtered once; the result
    // must be what the channels give one by one, also once the channels part and meet again.
    SmoothedLowPass both (1024), separate (1024);
    setLowPass (both, 48000.0, 900.0, 2.0);
    setLowPass (separate, 48000.0, 900.0, 2.0);

    const auto noise = makeNoise (8192);
    auto mono = replicate (noise, 2);
    std::fill (mono[1].begin() + 2048, mono[1].begin() + 2560, 0.0f);   // the channels part for a while

    // The reference sees two channels that never match, so it never takes the shortcut: each of
    // its channels is run next to a different partner.
    auto reference0 = Channels { mono[0], makeNoise (8192, 7) };
    auto reference1 = Channels { mono[1], makeNoise (8192, 8) };
    SmoothedLowPass separate1 (1024);
    setLowPass (separate1, 48000.0, 900.0, 2.0);

    for (auto* f : { (Dsp::Filter*) &both, (Dsp::Filter*) &separate, (Dsp::Filter*) &separate1 })
        f->setParam (1, 3000.0);

    processInBlocks (both, mono, 512);
    processInBlocks (separate, reference0, 512);
    processInBlocks (separate1, reference1, 512);

    EXPECT_EQ (mono[0], reference0[0]);
    EXPECT_EQ (mono[1], reference1[0]);
}
} // namespace
