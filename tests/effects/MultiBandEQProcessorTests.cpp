#include <gtest/gtest.h>

#include "CompressorTestRig.h"
#include "FilterMeasurement.h"
#include "effects/MultiBandEQProcessor.h"
#include "support/AllocationCounter.h"

#include <map>

using namespace fervor::test;

namespace
{
constexpr double rate = 48000.0;

struct EqRig
{
    explicit EqRig (int blockSize = 512) : block (blockSize)
    {
        prepareEffect (eq, playHead, rate, blockSize);
    }

    void setGainDb (int index, float db) { eq.getParam (index)->setPlainValue (db); }
    Channels run (const Channels& input) { return runInBlocks (eq, input, block); }

    /** Steady level of a sine through the equaliser, in dB relative to the input. */
    double toneGainDb (double frequency)
    {
        const auto total = (int) rate;
        const auto out = run (replicate (makeSine (frequency, rate, total), 2));
        const auto settled = total / 2;
        return toDb (std::abs (dftBin (out[0], frequency, rate, settled, settled))
                     / std::abs (dftBin (makeSine (frequency, rate, total), frequency, rate, settled, settled)));
    }

    MultiBandEQProcessor eq;
    CompressorPlayHead playHead;
    int block;
};

struct BandCase
{
    int gainIndex;
    float db;
    double inBand, farAway;
    double expectedChange;   // in band, at least this far in the gain's direction
};
} // namespace

TEST (MultiBandEQ, BandGainsActOnTheirOwnRangeAndLeaveFarFrequencies)
{
    // The crossover filters overlap, so the inner bands are measured with a boost; the outer
    // bands can also be cut away.
    const BandCase cases[] = {
        { MultiBandEQProcessor::lowGainIndex, 6.0f, 60.0, 9000.0, 5.0 },
        { MultiBandEQProcessor::midGainIndex, 6.0f, 600.0, 9000.0, 5.0 },
        { MultiBandEQProcessor::midHiGainIndex, 6.0f, 1650.0, 60.0, 5.0 },
        { MultiBandEQProcessor::hiGainIndex, 6.0f, 9000.0, 60.0, 5.0 },
        { MultiBandEQProcessor::lowGainIndex, -80.0f, 60.0, 9000.0, -20.0 },
        { MultiBandEQProcessor::hiGainIndex, -80.0f, 9000.0, 60.0, -20.0 },
    };

    EqRig flat;
    std::map<double, double> flatDb;

    for (const auto& c : cases)
        for (auto f : { c.inBand, c.farAway })
            if (flatDb.count (f) == 0)
                flatDb[f] = flat.toneGainDb (f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.gainIndex) + " at " + juce::String (c.db) + " dB");
        EqRig rig;
        rig.setGainDb (c.gainIndex, c.db);
        const auto change = rig.toneGainDb (c.inBand) - flatDb[c.inBand];

        if (c.expectedChange > 0.0)
            EXPECT_GT (change, c.expectedChange);
        else
            EXPECT_LT (change, c.expectedChange);

        EXPECT_NEAR (rig.toneGainDb (c.farAway), flatDb[c.farAway], 0.6);
    }
}

TEST (MultiBandEQ, GainChangesRampOverTenMillisecondsAcrossBlocks)
{
    // Direct current passes the low band alone, so the output follows that band's gain.
    EqRig rig (64);
    const Channels dc (2, std::vector<float> ((size_t) rate, 0.5f));
    const auto before = rig.run (dc);
    ASSERT_NEAR (before[0].back(), 0.5f, 1.0e-3f);

    rig.setGainDb (MultiBandEQProcessor::lowGainIndex, -80.0f);
    const auto after = rig.run (Channels (2, std::vector<float> (2000, 0.5f)));
    const auto rampLength = 480;   // 10 ms at 48 kHz

    EXPECT_NEAR (after[0][rampLength / 2 - 1], 0.25f, 0.01f);
    // Each block follows the ramp from its start value to its end value, so the gain settles at
    // the first block boundary after the 10 ms.
    EXPECT_LT (after[0][512], 0.001f);
    EXPECT_LT (largestStep (after[0], 0, 1000), 0.5 / rampLength * 1.1) << "no step beyond the ramp's own";

    for (int i = 1; i < rampLength; ++i)
        ASSERT_LE (after[0][(size_t) i], after[0][(size_t) i - 1] + 1.0e-6f) << i;
}

TEST (MultiBandEQ, OutputDoesNotDependOnBlockSize)
{
    const auto noise = replicate (makeNoise ((int) rate / 2), 2);
    Channels reference;

    for (int blockSize : { 512, 1, 64, 480 })
    {
        SCOPED_TRACE (blockSize);
        EqRig rig (blockSize);
        rig.setGainDb (MultiBandEQProcessor::midGainIndex, -20.0f);
        rig.eq.prepareToPlay (rate, blockSize);   // starts at the new gain, without a ramp
        const auto out = rig.run (noise);

        if (reference.empty())
        {
            reference = out;
            continue;
        }

        for (size_t c = 0; c < 2; ++c)
            for (size_t i = 0; i < out[c].size(); ++i)
                ASSERT_NEAR (out[c][i], reference[c][i], 1.0e-6f) << "channel " << c << " sample " << i;
    }
}

TEST (MultiBandEQ, ResponseCurveFollowsTheBandGains)
{
    EqRig rig;
    const auto lowPoint = 2;    // about 60 Hz
    const auto highPoint = 60;  // about 15 kHz
    ASSERT_LT (MultiBandEQProcessor::responsePointFrequency (lowPoint), 100.0);
    ASSERT_GT (MultiBandEQProcessor::responsePointFrequency (highPoint), 10000.0);
    EXPECT_NEAR (MultiBandEQProcessor::responsePointFrequency (0), 20.0, 0.01);

    const auto flatLow = rig.eq.getResponsePoint (lowPoint);
    const auto flatHigh = rig.eq.getResponsePoint (highPoint);
    EXPECT_GT (flatLow, 0.0f);
    EXPECT_GT (flatHigh, 0.0f);

    rig.setGainDb (MultiBandEQProcessor::lowGainIndex, -80.0f);
    rig.run (Channels (2, std::vector<float> (4096)));   // the ramp ends; the curve follows it

    EXPECT_LT (rig.eq.getResponsePoint (lowPoint), flatLow * 0.8f);
    EXPECT_NEAR (rig.eq.getResponsePoint (highPoint), flatHigh, flatHigh * 0.01f);
}

TEST (MultiBandEQ, EmptyBlocksAndTheAudioPathAllocateNothing)
{
    EqRig rig;
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    rig.eq.process (empty, midi);

    juce::AudioBuffer<float> buffer (2, 512);
    auto runBlock = [&] (int k) {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (c, i, 0.3f * std::sin (0.01f * (float) (k * 512 + i)));
        rig.eq.processBlock (buffer, midi);
    };

    for (int k = 0; k < 10; ++k)
        runBlock (k);

    ScopedAllocationCount allocations;

    for (int k = 10; k < 100; ++k)
    {
        if (k % 10 == 0)
            rig.setGainDb (MultiBandEQProcessor::midHiGainIndex, (float) -k / 5.0f);
        runBlock (k);
    }

    EXPECT_EQ (allocations.count(), 0);
}
