#include <gtest/gtest.h>

#include "ImpulseResponse.h"
#include "SineBlocks.h"
#include "effects/MultiBandEQProcessor.h"
#include "support/AllocationCounter.h"

#include <utility>
#include <vector>

using namespace fervor::test;

namespace
{
constexpr double rates[] = { 44100.0, 48000.0, 96000.0 };

/** An equaliser prepared at its own rate and block size. The process-wide device settings then
    name another rate and block size, which the equaliser must not follow. */
struct EqRig
{
    explicit EqRig (double sampleRate = 48000.0, int blockSize = 512) : rate (sampleRate), block (blockSize)
    {
        prepareEffect (eq, playHead, rate, blockSize);
        eq.shared->setDeviceSetupRateAndBlockSize (rate == 44100.0 ? 96000.0 : 44100.0, 32);
    }

    void setGainDb (int index, float db) { eq.getParam (index)->setPlainValue (db); }
    Channels run (const Channels& input) { return runInBlocks (eq, input, block); }

    /** Runs silence until every gain ramp has ended. */
    void settle() { run (Channels (2, std::vector<float> ((size_t) (rate * 0.05)))); }

    ImpulseResponse impulseResponse() { return measureImpulseResponse (eq, rate, block); }

    MultiBandEQProcessor eq;
    CompressorPlayHead playHead;
    double rate;
    int block;
};

using BandGainSet = std::vector<std::pair<int, float>>;   // gain parameter index, dB
} // namespace

TEST (MultiBandEQ, NeutralBandsSumFlatFrom20HzTo20kHz)
{
    for (auto rate : rates)
    {
        SCOPED_TRACE (rate);
        EqRig rig (rate);
        const auto response = rig.impulseResponse();

        EXPECT_LT (response.largestDeviationDb (20.0, 20000.0), 0.1);

        // Around the crossovers, where band pairs that do not add up flat leave notches.
        for (auto f : { 300.0, 1000.0, 1200.0, 2200.0, 2500.0 })
            EXPECT_NEAR (response.dbAt (f), 0.0, 0.01) << f << " Hz";
    }
}

TEST (MultiBandEQ, BandGainsActOnTheirOwnRangeAndLeaveFarFrequencies)
{
    const struct
    {
        int gainIndex;
        float db;
        double inBand, farAway;
        double expectedChange;   // in band, at least this far in the gain's direction
    } cases[] = {
        { MultiBandEQProcessor::lowGainIndex, 6.0f, 60.0, 9000.0, 5.0 },
        { MultiBandEQProcessor::midGainIndex, 6.0f, 600.0, 9000.0, 5.0 },
        { MultiBandEQProcessor::midHiGainIndex, 6.0f, 1625.0, 60.0, 3.5 },   // the narrowest band
        { MultiBandEQProcessor::hiGainIndex, 6.0f, 9000.0, 60.0, 5.0 },
        { MultiBandEQProcessor::lowGainIndex, -80.0f, 60.0, 9000.0, -40.0 },
        { MultiBandEQProcessor::midGainIndex, -80.0f, 600.0, 60.0, -12.0 },
        { MultiBandEQProcessor::hiGainIndex, -80.0f, 9000.0, 60.0, -40.0 },
    };

    for (auto rate : { 48000.0, 96000.0 })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.gainIndex) + " at " + juce::String (c.db) + " dB, " + juce::String (rate) + " Hz");
            EqRig rig (rate);
            rig.setGainDb (c.gainIndex, c.db);
            rig.settle();
            const auto response = rig.impulseResponse();

            if (c.expectedChange > 0.0)
                EXPECT_GT (response.dbAt (c.inBand), c.expectedChange);
            else
                EXPECT_LT (response.dbAt (c.inBand), c.expectedChange);

            EXPECT_NEAR (response.dbAt (c.farAway), 0.0, 0.1);
        }
}

TEST (MultiBandEQ, ResponseCurveAgreesWithTheMeasuredResponse)
{
    EXPECT_NEAR (MultiBandEQProcessor::responsePointFrequency (0), 20.0, 0.01);
    EXPECT_LT (MultiBandEQProcessor::responsePointFrequency (MultiBandEQProcessor::numCurvePoints - 1), 20000.0);

    const BandGainSet gainSets[] = {
        {},
        { { MultiBandEQProcessor::lowGainIndex, 6.0f } },
        { { MultiBandEQProcessor::midGainIndex, -12.0f }, { MultiBandEQProcessor::hiGainIndex, 6.0f } },
        { { MultiBandEQProcessor::lowGainIndex, -6.0f }, { MultiBandEQProcessor::midHiGainIndex, -80.0f } },
        { { MultiBandEQProcessor::lowGainIndex, -80.0f }, { MultiBandEQProcessor::midGainIndex, 6.0f },
          { MultiBandEQProcessor::midHiGainIndex, 3.0f }, { MultiBandEQProcessor::hiGainIndex, -80.0f } },
    };

    for (auto rate : { 44100.0, 96000.0 })
        for (size_t set = 0; set < std::size (gainSets); ++set)
        {
            SCOPED_TRACE ("gain set " + juce::String ((int) set) + " at " + juce::String (rate) + " Hz");
            EqRig rig (rate);

            // The curve follows the gains the audio reaches at the end of their ramps.
            for (const auto& [index, db] : gainSets[set])
                rig.setGainDb (index, db);

            rig.settle();
            const auto response = rig.impulseResponse();

            for (int p = 0; p < MultiBandEQProcessor::numCurvePoints; ++p)
            {
                const auto f = MultiBandEQProcessor::responsePointFrequency (p);
                ASSERT_NEAR (toDb (rig.eq.getResponsePoint (p)), response.dbAt (f), 0.05) << "point " << p << ", " << f << " Hz";
            }
        }
}

TEST (MultiBandEQ, GainChangesRampOverTenMillisecondsAcrossBlocks)
{
    // Direct current passes the low band alone, so the output follows that band's gain.
    EqRig rig (48000.0, 64);
    const Channels dc (2, std::vector<float> ((size_t) rig.rate, 0.5f));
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
    const auto noise = replicate (makeNoise (24000), 2);
    Channels reference;

    // Prepared block size, then the host's block size (longer than prepared in the last cases).
    const std::pair<int, int> blockSizes[] = { { 512, 512 }, { 1, 1 }, { 64, 64 }, { 480, 480 }, { 512, 2048 }, { 64, 1000 } };

    for (const auto& [prepared, hostBlock] : blockSizes)
    {
        SCOPED_TRACE (juce::String (prepared) + " / " + juce::String (hostBlock));
        EqRig rig (48000.0, prepared);
        rig.setGainDb (MultiBandEQProcessor::midGainIndex, -20.0f);
        rig.eq.prepareToPlay (rig.rate, prepared);   // starts at the new gain, without a ramp
        rig.block = hostBlock;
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

TEST (MultiBandEQ, EmptyBlocksAndTheAudioPathAllocateNothing)
{
    EqRig rig;
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    rig.eq.process (empty, midi);

    fervor::test::SineBlocks blocks (512);
    const auto allocations = fervor::test::allocationsAfterWarmUp ([&] (int k)
    {
        if (k % 10 == 0)
            rig.setGainDb (MultiBandEQProcessor::midHiGainIndex, (float) -k / 5.0f);
        blocks.run (rig.eq, k);
    }, 10, 100);

    EXPECT_EQ (allocations, 0);
}
