/*
 * Checks an oscillator class by rendering it and measuring the samples, mostly through their
 * spectrum. Small helpers configure a generator, render it block by block into cleared buffers and
 * drop the settling time; the tests then measure aliasing, pitch, DC, level or sample differences.
 * Many tests compare two generators or two settings against each other, so they need no stored
 * reference audio. The generator adds to the buffer it is given, and its first block ramps the
 * gain in, so comparisons between block sizes begin after the longest first block.
 */
#include "synth/dsp/WaveGenerator.h"
#include "support/dsp/SpectrumTools.h"

#include <gtest/gtest.h>
#include <atomic>
#include <thread>

using namespace synth_test;

namespace
{
constexpr double sampleRate = 44100.0;
constexpr float twoPi = juce::MathConstants<float>::twoPi;

// Converts Hz to radians per sample, the unit setFrequency takes. 441 Hz at 44100 Hz gives 2 pi /
// 100, about 0.0628, a period of exactly 100 samples.
float incrementFor (double frequency, double rate = sampleRate)
{
    return (float) (juce::MathConstants<double>::twoPi * frequency / rate);
}

// Prepares for blocks of 512 samples, a size some tests exceed on purpose. Tests that add a tone
// offset afterwards call setFrequency once more, so the increment is worked out with the offset in
// place.
void setUp (WaveGenerator& g, int shape, int mode, double frequency, double rate = sampleRate)
{
    g.prepare (rate, 512);
    g.setMode (mode);
    g.setWaveType (shape);
    g.setFrequency (incrementFor (frequency, rate));
}

/** Renders total samples in blocks of blockSize and returns both channels. */
std::pair<std::vector<float>, std::vector<float>> renderStereo (WaveGenerator& g, int total, int blockSize)
{
    juce::AudioBuffer<float> block (2, blockSize);
    std::vector<float> left, right;

    for (int done = 0; done < total; done += blockSize)
    {
        // The last block may be shorter: 12000 samples in blocks of 512 end with one of 224.
        const int n = std::min (blockSize, total - done);
        // render adds to what is in the buffer, so without clearing, each block would still
        // contain the one before it.
        block.clear();
        g.render (block, n);
        left.insert (left.end(), block.getReadPointer (0), block.getReadPointer (0) + n);
        right.insert (right.end(), block.getReadPointer (1), block.getReadPointer (1) + n);
    }
    return { left, right };
}

/** Channel 0 after a settling time of 4096 samples (gain ramp, high-pass). */
std::vector<float> renderSettled (WaveGenerator& g, int total, int blockSize = 512)
{
    // 4096 extra samples, about 93 ms at 44.1 kHz, are rendered and cut off, so the caller still
    // receives exactly total samples.
    auto left = renderStereo (g, total + 4096, blockSize).first;
    return { left.begin() + 4096, left.end() };
}

// Returns the share of energy off the harmonics of frequency for one mode only; callers run it
// once per mode and compare the two results. Each call uses a new generator, so no phase or filter
// state carries over.
double naiveVersusBandLimitedShare (int shape, double frequency, int mode)
{
    WaveGenerator g;
    setUp (g, shape, mode, frequency);
    return nonHarmonicShare (renderSettled (g, 1 << 15), frequency, sampleRate);
}
} // namespace

//==============================================================================
struct AliasCase
{
    // One of the WaveGenerator shape constants, passed on to setWaveType.
    int shape;
    double frequency;
};

// Holds no state of its own; it only gives the two parameterised tests below the same list of
// cases.
class BandLimitedAliasing : public ::testing::TestWithParam<AliasCase> {};

TEST_P (BandLimitedAliasing, FarLessNonHarmonicEnergyThanTheNaiveShape)
{
    const auto [shape, frequency] = GetParam();
    const double naiveShare = naiveVersusBandLimitedShare (shape, frequency, WaveGenerator::naive);
    const double limitedShare = naiveVersusBandLimitedShare (shape, frequency, WaveGenerator::bandLimited);

    // The shares are energy ratios, hence 10 * log10 and not 20. The values go into the test
    // report even when the test passes, so a gradual loss of quality can be followed.
    RecordProperty ("naiveDb", juce::String (10 * std::log10 (naiveShare), 1).toStdString());
    RecordProperty ("bandLimitedDb", juce::String (10 * std::log10 (limitedShare), 1).toStdString());

    // The naive shapes fold a lot of energy back; the corrected ones at least 30 dB less.
    EXPECT_GT (naiveShare, 1.0e-3);
    // A factor of 0.001 in energy is -30 dB. The check before it makes sure that the naive wave
    // really aliases, as otherwise this ratio would say little.
    EXPECT_LT (limitedShare, naiveShare * 0.001)
        << "naive " << 10 * std::log10 (naiveShare) << " dB, band-limited " << 10 * std::log10 (limitedShare) << " dB";
}

TEST_P (BandLimitedAliasing, FundamentalIsWhereThePitchSays)
{
    const auto [shape, frequency] = GetParam();
    WaveGenerator g;
    setUp (g, shape, WaveGenerator::bandLimited, frequency);
    // The frequency resolution of a 32768-point spectrum: 44100 / 32768 is about 1.35 Hz, so the
    // tolerance of 1.5 bins is about 2 Hz.
    const double binWidth = sampleRate / (1 << 15);
    EXPECT_NEAR (peakFrequency (renderSettled (g, 1 << 15), sampleRate), frequency, 1.5 * binWidth);
}

// None of these pitches divides the sample rate, so folded harmonics land between the true ones,
// where they can be measured. For 4999 Hz the fifth harmonic, 24995 Hz, folds to 19105 Hz, which
// is no multiple of 4999. A pitch such as 4410 Hz would fold exactly onto its own harmonics and
// hide the aliasing.
INSTANTIATE_TEST_SUITE_P (HighPitches, BandLimitedAliasing,
                          ::testing::Values (AliasCase { WaveGenerator::fallingSaw, 3000.0 },
                                             AliasCase { WaveGenerator::risingSaw, 4186.0 },
                                             AliasCase { WaveGenerator::square, 3520.0 },
                                             AliasCase { WaveGenerator::square, 4999.0 },
                                             AliasCase { WaveGenerator::risingSaw, 4999.0 }));

TEST (WaveGenerator, TriangleCornerCorrectionsReduceAliasing)
{
    // The triangle's corners alias much less than the saw's jumps; the ramp corrections still
    // take at least 7 dB off.
    for (double f : { 3520.0, 4999.0 })
    {
        // A triangle's harmonics fall with the square of their number, a saw's only with the
        // number itself. The naive share is therefore small from the start, and the limit is
        // relative, with no minimum for the naive share.
        const double naiveShare = naiveVersusBandLimitedShare (WaveGenerator::triangle, f, WaveGenerator::naive);
        const double limitedShare = naiveVersusBandLimitedShare (WaveGenerator::triangle, f, WaveGenerator::bandLimited);
        EXPECT_LT (limitedShare, naiveShare * 0.2) << f << " Hz: naive " << naiveShare << ", band-limited " << limitedShare;
    }
}

TEST (WaveGenerator, DcStaysNearZero)
{
    for (int shape : { (int) WaveGenerator::fallingSaw, (int) WaveGenerator::risingSaw, (int) WaveGenerator::square,
                       (int) WaveGenerator::triangle })
    {
        for (float warp : { 0.0f, 0.6f })
        {
            WaveGenerator g;
            setUp (g, shape, WaveGenerator::bandLimited, 220.0);
            g.setWarp (warp);   // a warped square has an uneven duty cycle: a DC offset before the high-pass

            const auto signal = renderSettled (g, 1 << 15);
            // Summed in double, since 32768 float values added up in float would gather rounding
            // error.
            double mean = 0.0;
            for (auto v : signal)
                mean += v;
            mean /= (double) signal.size();
            // The signal does not hold a whole number of periods: 32768 samples are 163.47 periods
            // of 220 Hz. The leftover 94 samples can shift the mean by up to about 94 / 32768 =
            // 0.003 at a level of 1, so the limit must stay above that.
            EXPECT_LT (std::abs (mean), 0.005) << "shape " << shape << " warp " << warp;
        }
    }
}

TEST (WaveGenerator, BandLimitedSineIsTheNaiveSineThroughTheHighPassAtHalfItsFrequency)
{
    // A sine needs no corrections: band-limited, it is the naive wave through the DC high-pass
    // (a biquad at half the master frequency, Q 1 / sqrt 2), in any block size.
    constexpr double f = 220.0;
    constexpr int total = 12000, settled = 4096;

    for (int blockSize : { 1, 3, 64, 512 })
    {
        WaveGenerator naive, limited;
        setUp (naive, WaveGenerator::sine, WaveGenerator::naive, f);
        setUp (limited, WaveGenerator::sine, WaveGenerator::bandLimited, f);
        // Not const, because the reference filter works on it in place.
        auto expected = renderStereo (naive, total, blockSize).first;
        const auto rendered = renderStereo (limited, total, blockSize).first;

        // Past the first block's gain ramp the gain is constant, so the filter may come after it.
        juce::SingleThreadedIIRFilter highPass;
        highPass.setCoefficients (juce::IIRCoefficients::makeHighPass (sampleRate, f / 2, 1.0 / std::sqrt (2.0)));
        // The reference filter starts from a zero state one block late, while the generator's
        // filter has run since the first sample. The two transients differ, but at a cutoff of 110
        // Hz they have died away long before the comparison starts at sample 4096.
        highPass.processSamples (expected.data() + blockSize, total - blockSize);

        for (int i = settled; i < total; ++i)
            ASSERT_NEAR (rendered[(size_t) i], expected[(size_t) i], 1.0e-4) << "block " << blockSize << " at " << i;
    }
}

TEST (WaveGenerator, HardSyncLocksTheSpectrumToTheMaster)
{
    constexpr double master = 441.0;
    // About 672 Hz. It must not be a multiple of the master's 441 Hz, or the free-running wave
    // would also sit on the master's harmonics and the test could not tell the two apart.
    const double slave = master * std::pow (2.0, 7.3 / 12.0);
    constexpr int order = 15;

    auto render = [&] (bool sync)
    {
        WaveGenerator g;
        setUp (g, WaveGenerator::risingSaw, WaveGenerator::bandLimited, master);
        g.setToneOffset (7.3f);
        g.setHardSync (sync);
        // Set again after the tone offset, so the slave's increment includes it while the master
        // stays at 441 Hz.
        g.setFrequency (incrementFor (master));
        return renderSettled (g, 1 << order);
    };

    const auto synced = render (true);
    const auto free = render (false);

    // Synced: the wave repeats at the master's period, so its energy sits on the master's harmonics.
    EXPECT_LT (nonHarmonicShare (synced, master, sampleRate, order), 0.02);
    // The free wave's fundamental of 672 Hz lies between the master's first and second harmonics,
    // so most of its energy counts as non-harmonic here.
    EXPECT_GT (nonHarmonicShare (free, master, sampleRate, order), 0.5);
    EXPECT_NEAR (peakFrequency (free, sampleRate, order), slave, 3.0);

    // Band-limited sync aliases far less than naive sync.
    WaveGenerator naiveSync;
    // 2205 Hz alone has a period of exactly 20 samples, and its aliases would fall back onto its
    // harmonics. The factor 1.37 gives 3020.85 Hz, about 14.6 samples per period, which keeps them
    // apart.
    setUp (naiveSync, WaveGenerator::risingSaw, WaveGenerator::naive, 2205.0 * 1.37);
    naiveSync.setToneOffset (5.0f);
    naiveSync.setFrequency (incrementFor (2205.0 * 1.37));
    WaveGenerator limitedSync;
    setUp (limitedSync, WaveGenerator::risingSaw, WaveGenerator::bandLimited, 2205.0 * 1.37);
    limitedSync.setToneOffset (5.0f);
    limitedSync.setFrequency (incrementFor (2205.0 * 1.37));

    const double naiveShare = nonHarmonicShare (renderSettled (naiveSync, 1 << order), 2205.0 * 1.37, sampleRate, order);
    const double limitedShare = nonHarmonicShare (renderSettled (limitedSync, 1 << order), 2205.0 * 1.37, sampleRate, order);
    // The shares are measured against the master's harmonics, so they isolate folded energy only
    // while sync is active. The factor 0.1 asks for at least 10 dB less.
    EXPECT_LT (limitedShare, naiveShare * 0.1);
}

// Without an offset, slave and master run at the same rate, so a sync reset has nothing to
// correct. The comparison is exact, because a reset that moves the phase by mere rounding would
// already be a fault.
TEST (WaveGenerator, WithNoToneOffsetHardSyncNeverResetsThePhase)
{
    WaveGenerator synced, free;
    for (auto* g : { &synced, &free })
        setUp (*g, WaveGenerator::risingSaw, WaveGenerator::bandLimited, 700.0);
    free.setHardSync (false);

    const auto a = renderStereo (synced, 8192, 256).first;
    const auto b = renderStereo (free, 8192, 256).first;
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ (a[i], b[i]) << "at " << i;
}

TEST (WaveGenerator, WarpAddsHarmonicsToTheSine)
{
    constexpr int order = 14;
    constexpr double f = 441.0;

    // Energy at 2f over energy at f. The high-pass at f / 2 hardly disturbs it: it passes about
    // 0.94 of the energy at f and nearly all at 2f, so the ratio moves by some 6 percent, far less
    // than the gap between the two limits.
    auto secondHarmonicRatio = [&] (float warp)
    {
        WaveGenerator g;
        setUp (g, WaveGenerator::sine, WaveGenerator::bandLimited, f);
        g.setWarp (warp);
        const auto power = powerSpectrum (renderSettled (g, 1 << order), order);
        return energyAround (power, 2 * f, sampleRate, order) / energyAround (power, f, sampleRate, order);
    };

    EXPECT_LT (secondHarmonicRatio (0.0f), 1.0e-4);   // the 100-point table's own distortion is tiny
    EXPECT_GT (secondHarmonicRatio (0.7f), 1.0e-2);
}

TEST (WaveGenerator, BlockSizeDoesNotChangeTheSound)
{
    // Corrections span blocks; any indexing fault at block edges shows up as a difference.
    for (int shape : { (int) WaveGenerator::square, (int) WaveGenerator::fallingSaw, (int) WaveGenerator::triangle })
    {
        auto render = [&] (int blockSize)
        {
            WaveGenerator g;
            setUp (g, shape, WaveGenerator::bandLimited, 1234.5);
            g.setToneOffset (3.0f);   // hard sync corrections as well
            g.setFrequency (incrementFor (1234.5));
            return renderStereo (g, 6000, blockSize).first;
        };

        // The reference block is twice the prepared 512 samples, so this also compares over-long
        // blocks with those that fit.
        const auto reference = render (1024);
        for (int blockSize : { 1, 2, 64, 480, 512 })
        {
            const auto other = render (blockSize);
            // The first block ramps the gain in over its own length; compare after it.
            for (size_t i = 1024; i < reference.size(); ++i)
                ASSERT_NEAR (other[i], reference[i], 1.0e-4) << "shape " << shape << " block " << blockSize << " at " << i;
        }
    }
}

TEST (WaveGenerator, SteadyBandLimitedWavesDoNotDependOnTheBlockSize)
{
    // A steady wave (no sync, no glide) is generated, corrected and high-passed four samples at a
    // time, with the samples that do not fill a group one by one: any block size gives the same
    // samples, up to the rounding of the corrections' positions as they move on block by block.
    for (int shape : { (int) WaveGenerator::square, (int) WaveGenerator::risingSaw, (int) WaveGenerator::fallingSaw,
                       (int) WaveGenerator::triangle, (int) WaveGenerator::sine })
    {
        // From a period of about 455 samples down to one of 2.94, where a group of four samples
        // spans more than a whole period and can hold several jumps.
        for (double frequency : { 97.0, 3520.0, 15000.0 })
        {
            auto render = [&] (int blockSize)
            {
                WaveGenerator g;
                setUp (g, shape, WaveGenerator::bandLimited, frequency);
                g.setOvertoneDepth (4.0f);   // long residuals: several at once in every group
                return renderStereo (g, 4096, blockSize).first;
            };

            // The first block ramps the gain in over its own length; compare after the longest.
            const auto reference = render (512);
            // Sizes 1 and 3 never fill a group of four, 4 fills exactly one, 7 leaves three
            // samples over and 130 leaves two, so both the grouped and the single-sample paths
            // have to agree.
            for (int blockSize : { 1, 3, 4, 7, 64, 130 })
            {
                const auto other = render (blockSize);
                for (size_t i = 512; i < reference.size(); ++i)
                    ASSERT_NEAR (other[i], reference[i], 1.0e-3) << "shape " << shape << " at " << frequency << " Hz, block " << blockSize << ", sample " << i;
            }
        }
    }
}

TEST (WaveGenerator, RenderingSideBySideGivesEveryGeneratorItsOwnSamples)
{
    // A voice renders its generators together: steady sines and the high-passes of finished
    // blocks run side by side. The sum must be the same to the bit as one generator after
    // another, over steady stretches, glides, restarts and blocks longer than prepared.
    struct Voice
    {
        int shape, mode;
        double frequency;
        // The defaults leave the shape unwarped; a case that lists a depth of 4 asks for the long
        // residuals.
        float warp = 0.0f, depth = 128.0f;
        bool stereo = false;
    };

    const std::vector<std::vector<Voice>> cases {
        { { WaveGenerator::sine, WaveGenerator::bandLimited, 220.0, 0.0f, 4.0f },
          { WaveGenerator::sine, WaveGenerator::bandLimited, 220.0, 0.0f, 4.0f },
          { WaveGenerator::square, WaveGenerator::bandLimited, 110.0, 0.0f, 4.0f } },
        { { WaveGenerator::sine, WaveGenerator::bandLimited, 3520.0 },
          { WaveGenerator::risingSaw, WaveGenerator::bandLimited, 3520.0, 0.0f, 4.0f, true },
          { WaveGenerator::triangle, WaveGenerator::bandLimited, 97.0 },
          { WaveGenerator::square, WaveGenerator::bandLimited, 15000.0 } },
        { { WaveGenerator::sine, WaveGenerator::naive, 440.0 },
          { WaveGenerator::sine, WaveGenerator::bandLimited, 440.0, 0.3f },
          { WaveGenerator::fallingSaw, WaveGenerator::bandLimited, 10.0 } },
        { { WaveGenerator::sine, WaveGenerator::bandLimited, 10.0 },
          { WaveGenerator::sine, WaveGenerator::bandLimited, 1000.0 } },
        { { WaveGenerator::square, WaveGenerator::bandLimited, 220.0, 0.0f, 4.0f },
          { WaveGenerator::sine, WaveGenerator::bandLimited, 440.0 },
          { WaveGenerator::triangle, WaveGenerator::bandLimited, 97.0 },
          { WaveGenerator::sine, WaveGenerator::bandLimited, 50.0 } },
    };

    for (size_t c = 0; c < cases.size(); ++c)
    {
        // 600 is the size above the prepared 512. Sizes 1 and 3 are too short for any group of
        // four.
        for (int blockSize : { 1, 3, 64, 512, 600 })
        {
            const auto count = cases[c].size();
            std::vector<WaveGenerator> together (count), alone (count);

            // Both sets go through the same calls in the same order, so any later difference comes
            // from how they are rendered.
            for (auto* set : { &together, &alone })
                for (size_t k = 0; k < count; ++k)
                {
                    const auto& v = cases[c][k];
                    auto& g = (*set)[k];
                    setUp (g, v.shape, v.mode, v.frequency);
                    g.setWarp (v.warp);
                    g.setOvertoneDepth (v.depth);
                    g.setStereo (v.stereo);
                }

            // The pointers stay valid because the vector is never resized after this. Their order
            // matches the order in which the other set is rendered.
            std::vector<WaveGenerator*> pointers;
            for (auto& g : together)
                pointers.push_back (&g);

            juce::AudioBuffer<float> a (2, blockSize), b (2, blockSize);
            // Keeps the length near 12000 samples for each block size: 600 gives 21 blocks, 1
            // gives 12001. The glide and the restart, placed at a third and a half of the blocks,
            // thus fall at similar times.
            const int blocks = 12000 / blockSize + 1;

            for (int block = 0; block < blocks; ++block)
            {
                // A glide, then a restart over the old note, then steady again.
                if (block == blocks / 3)
                    for (auto* set : { &together, &alone })
                        set->front().setFrequencyRampTarget (1.5f);

                if (block == blocks / 2)
                    for (auto* set : { &together, &alone })
                        set->back().restartFromSilence (true);

                a.clear();
                b.clear();
                WaveGenerator::renderTogether (pointers.data(), (int) count, a, blockSize);

                // Each generator adds its part to b in turn. Float addition depends on order, so
                // equality to the bit also requires renderTogether to add the generators in the
                // order of the pointers.
                for (auto& g : alone)
                    g.render (b, blockSize);

                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < blockSize; ++i)
                        ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i))
                            << "case " << c << ", block size " << blockSize << ", block " << block << ", channel " << ch << ", sample " << i;
            }
        }
    }
}

TEST (WaveGenerator, LongBlocksAreRenderedInPieces)
{
    // A block longer than the prepared size renders without growing anything.
    WaveGenerator g;
    setUp (g, WaveGenerator::square, WaveGenerator::bandLimited, 500.0);
    const auto longBlocks = renderStereo (g, 8192, 3000).first;

    WaveGenerator h;
    setUp (h, WaveGenerator::square, WaveGenerator::bandLimited, 500.0);
    // 1000 samples is also more than the prepared 512, so both renders are split, but their block
    // edges fall in different places. The comparison starts at 3000, after the longer of the two
    // gain ramps.
    const auto shortBlocks = renderStereo (h, 8192, 3000 / 3).first;

    for (size_t i = 3000; i < longBlocks.size(); ++i)
        ASSERT_NEAR (longBlocks[i], shortBlocks[i], 1.0e-4) << i;
}

TEST (WaveGenerator, AboveNyquistAddsNothingAndKeepsThePhase)
{
    WaveGenerator g;
    // 30000 Hz is above half the sample rate of 44100 Hz: the increment is about 4.27 radians per
    // sample, more than pi.
    setUp (g, WaveGenerator::square, WaveGenerator::bandLimited, 30000.0);
    const float phaseBefore = g.getPhase();
    const auto [left, right] = renderStereo (g, 512, 512);

    EXPECT_EQ (rms (left.data(), 512), 0.0);
    EXPECT_EQ (rms (right.data(), 512), 0.0);
    EXPECT_EQ (g.getPhase(), phaseBefore);
}

TEST (WaveGenerator, VolumeZeroRampsDownOnceThenAddsNothing)
{
    WaveGenerator g;
    setUp (g, WaveGenerator::sine, WaveGenerator::bandLimited, 440.0);
    // Plays past the initial gain ramp, so the fade below starts from full level.
    renderStereo (g, 1024, 512);

    g.setVolume (0.0f);
    const auto fading = renderStereo (g, 512, 512).first;
    EXPECT_GT (rms (fading.data(), 64), 0.01);                 // still sounding at the start of the ramp
    EXPECT_LT (std::abs (fading.back()), 0.01);                // and down at its end
    // At full level a 440 Hz sine moves by at most 0.063 per sample. The limit of 0.1 allows for
    // that and the fade, but catches a gain that drops at once.
    EXPECT_LT (largestStep (fading.data(), 512), 0.1);

    const auto silent = renderStereo (g, 512, 512).first;
    // Exactly zero, not just quiet: once the ramp has ended at zero, nothing may be added to the
    // cleared buffer.
    EXPECT_EQ (rms (silent.data(), 512), 0.0);
}

TEST (WaveGenerator, StereoModeInvertsChannelOne)
{
    WaveGenerator g;
    setUp (g, WaveGenerator::risingSaw, WaveGenerator::bandLimited, 330.0);
    g.setStereo (true);
    // 333 is no multiple of four and leaves a last block of 50 samples, so the inversion is also
    // checked on partial groups, and from the first sample on, gain ramp included.
    const auto [left, right] = renderStereo (g, 2048, 333);

    EXPECT_GT (rms (left.data(), 2048), 0.1);
    for (size_t i = 0; i < left.size(); ++i)
        ASSERT_EQ (right[i], -left[i]) << i;
}

TEST (WaveGenerator, PanMovesTheLevelBetweenChannels)
{
    WaveGenerator g;
    // Naive mode leaves out the high-pass. At half the wave's frequency it would take about 0.26
    // dB off the sine, far more than the 0.05 dB tolerance below.
    setUp (g, WaveGenerator::sine, WaveGenerator::naive, 330.0);
    g.setPan (0.0f);
    // Discarded: it lets the gains reach the new pan before the levels are measured.
    renderStereo (g, 1024, 512);
    const auto [left, right] = renderStereo (g, 4096, 512);

    EXPECT_FLOAT_EQ (g.getPan(), 0.01f);   // clamped and stored back
    // The square root of 2 turns the RMS of a sine into its peak, so a full-level sine reads 0 dB.
    const double leftDb = juce::Decibels::gainToDecibels (rms (left.data(), 4096) * std::sqrt (2.0));
    const double rightDb = juce::Decibels::gainToDecibels (rms (right.data(), 4096) * std::sqrt (2.0));
    EXPECT_NEAR (leftDb, -0.03, 0.05);
    EXPECT_LT (rightDb, -40.0);
}

TEST (WaveGenerator, CorrectionScaleFollowsTheFrequency)
{
    // At 44.1 kHz with overtone depth 128: 50 Hz gives scale 0.29, 200 Hz gives 1.
    for (auto [f, expected] : { std::pair { 50.0, 0.29f }, std::pair { 200.0, 1.0f } })
    {
        // The overtone depth is not set here, so the expected scales rest on the generator's
        // default.
        WaveGenerator g;
        setUp (g, WaveGenerator::square, WaveGenerator::bandLimited, f);
        renderStereo (g, 64, 64);
        EXPECT_NEAR (g.getCorrector().getScale(), expected, 0.005f) << f;
    }
}

TEST (WaveGenerator, PhaseOffsetGlideSuppressesTriangleCorners)
{
    WaveGenerator g;
    // In this mode the corrections stay pending in the corrector until they are taken, so they can
    // be counted. 256 samples hold about 11.6 periods of 2000 Hz, with two corners in each.
    setUp (g, WaveGenerator::triangle, WaveGenerator::recordOnly, 2000.0);
    juce::AudioBuffer<float> block (2, 256);
    g.render (block, 256);
    EXPECT_GT (g.getCorrector().getNumPending(), 0);

    BlepCorrection taken[1024];
    // Empties the corrector, so that the count after the next block covers that block alone.
    g.getCorrector().takeCorrections (taken, 1024);
    // 50 ms are 2205 samples, so the next 256 lie wholly inside the glide.
    g.setPhaseOffsetTarget (1.0f);   // glides over 50 ms
    g.render (block, 256);
    EXPECT_EQ (g.getCorrector().getNumPending(), 0);
}

TEST (WaveGenerator, RandomWalkStaysInRangeAndMovesInSmallSteps)
{
    WaveGenerator g;
    setUp (g, WaveGenerator::randomWalk, WaveGenerator::naive, 100.0);
    // The largest step allowed per sample: the increment for 100 Hz is about 0.0142, which gives
    // 0.142.
    const float limit = 10.0f * g.getIncrement();

    float previous = g.getPreviousValue();
    for (int i = 0; i < 20000; ++i)
    {
        // The phase argument stays the same throughout; the walk moves on with each call, starting
        // from the previous value.
        const float v = g.waveformAt (1.0f);
        ASSERT_LE (std::abs (v), 1.0f);
        ASSERT_LE (std::abs (v - previous), limit + 1.0e-6f);
        previous = v;
    }
}

TEST (WaveGenerator, ShapesHaveTheirValues)
{
    WaveGenerator g;
    const float pi = juce::MathConstants<float>::pi;
    // Both saws are 0 at phase 0 and jump at pi, where the value after the jump applies: 1 for the
    // falling saw, -1 for the rising one. Shape 9 is no known shape and must give 0.
    struct Case { int shape; float phase; float value; };
    for (auto c : { Case { WaveGenerator::sine, pi / 2, 1.0f }, Case { WaveGenerator::sine, 0.0f, 0.0f },
                    Case { WaveGenerator::fallingSaw, 0.0f, 0.0f }, Case { WaveGenerator::fallingSaw, pi, 1.0f },
                    Case { WaveGenerator::risingSaw, pi, -1.0f }, Case { WaveGenerator::risingSaw, pi / 2, 0.5f },
                    Case { WaveGenerator::triangle, 0.0f, 0.0f }, Case { WaveGenerator::triangle, pi / 2, 1.0f },
                    Case { WaveGenerator::triangle, 1.5f * pi, -1.0f }, Case { WaveGenerator::square, 0.5f, 1.0f },
                    Case { WaveGenerator::square, pi, -1.0f }, Case { 9, 1.0f, 0.0f } })
    {
        g.setWaveType (c.shape);
        EXPECT_NEAR (g.waveformAt (c.phase), c.value, 1.0e-5f) << "shape " << c.shape << " at " << c.phase;
    }
}

TEST (WaveGenerator, AdvanceMovesThePhaseWithoutRendering)
{
    WaveGenerator g;
    g.prepare (48000.0);
    g.setWaveType (WaveGenerator::sine);
    g.setFrequency (incrementFor (1.0, 48000.0));   // one cycle per second
    const float start = g.getPhase();

    // 12000 samples at 48 kHz are 0.25 s, a quarter turn at 1 Hz. The expected value wraps, since
    // the start phase need not be zero.
    for (int i = 0; i < 12; ++i)
        g.advance (1000);   // a quarter second

    EXPECT_NEAR (g.getPhase(), std::fmod (start + 0.25f * twoPi, twoPi), 1.0e-3f);

    // Every twentieth sample lands in the display FIFO.
    EXPECT_EQ (g.getDisplayFifo().getNumReady(), 12000 / 20);
}

TEST (WaveGenerator, PitchOffsetsKeepEachOther)
{
    WaveGenerator g;
    g.setToneOffset (7.0f);
    g.setMasterPitchOffset (12.0f);
    EXPECT_NEAR (g.getToneOffset(), 7.0f, 1.0e-4f);
    EXPECT_NEAR (g.getMasterRatio(), 2.0f, 1.0e-5f);
    // The offsets add up in semitones, 7 + 12 = 19, so the ratio is 2^(19/12), about 2.997.
    EXPECT_NEAR (g.getPitchRatio(), std::pow (2.0f, 19.0f / 12.0f), 1.0e-4f);

    // Returns the master's increment, which includes the master offset but not the tone offset:
    // 0.01 * 2 = 0.02. The generator's own increment includes both, about 0.03.
    const float master = g.setFrequency (0.01f);
    EXPECT_NEAR (master, 0.02f, 1.0e-6f);
    EXPECT_NEAR (g.getIncrement(), 0.01f * std::pow (2.0f, 19.0f / 12.0f), 1.0e-6f);
}

TEST (WaveGenerator, ShapeAndSettingsChangeFromAnotherThreadWhileRendering)
{
    // An editor changes the shape (which clears the corrections) and the settings while the audio
    // thread renders: nothing waits, nothing breaks, the output stays finite and bounded.
    WaveGenerator g;
    setUp (g, WaveGenerator::square, WaveGenerator::bandLimited, 2500.0);
    g.setToneOffset (4.0f);
    g.setFrequency (incrementFor (2500.0));

    std::atomic<bool> stop { false };
    std::thread editor ([&]
    {
        for (int i = 0; ! stop.load(); ++i)
        {
            // Cycles through shapes 1 to 5 while the other thread is inside render.
            g.setWaveType (1 + i % 5);
            g.setWarp ((float) (i % 7) * 0.1f);
            g.setPan ((float) (i % 11) / 10.0f);
            g.setPhaseOffsetTarget ((float) (i % 13) * 0.3f);
            std::this_thread::yield();
        }
    });

    juce::AudioBuffer<float> block (2, 256);
    float largest = 0.0f;
    for (int i = 0; i < 2000; ++i)
    {
        block.clear();
        // Block lengths run from 1 to 256 and start over, so the changes meet many different block
        // edges.
        g.render (block, 1 + i % 256);
        largest = std::max (largest, block.getMagnitude (0, 256));
    }

    // The thread must be stopped and joined before the checks: it uses g and stop by reference,
    // and destroying a thread that is still joinable ends the program.
    stop.store (true);
    editor.join();
    EXPECT_TRUE (std::isfinite (largest));
    EXPECT_LT (largest, 4.0f);
}
