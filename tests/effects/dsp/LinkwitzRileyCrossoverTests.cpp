// The Linkwitz-Riley band splitter of the filter kit: the bands add up flat at any number of bands
// and any crossover frequencies, each band measures as its own response() says, and a tail ends
// in true silence.

#include "support/dsp/FilterMeasurement.h"
#include "effects/dsp/LinkwitzRiley.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace
{
using namespace fervor::test;

/** The bands' impulse responses (one signal per band) of a splitter. */
template <int NumBands>
std::vector<std::vector<float>> bandImpulseResponses (const Dsp::LinkwitzRileyCrossover<NumBands>& crossover, int length)
{
    typename Dsp::LinkwitzRileyCrossover<NumBands>::State state;
    typename Dsp::LinkwitzRileyCrossover<NumBands>::Bands bands {};
    std::vector<std::vector<float>> result ((size_t) NumBands, std::vector<float> ((size_t) length));

    for (int i = 0; i < length; ++i)
    {
        crossover.process (i == 0 ? 1.0 : 0.0, bands, state);

        for (size_t k = 0; k < bands.size(); ++k)
            result[k][(size_t) i] = (float) bands[k];
    }

    return result;
}

/** Checks a splitter at 60 log-spaced frequencies from 20 Hz to 20 kHz: the sum of the bands
    within 0.01 dB of 0 dB, and every band within 0.01 dB (where it is above -60 dB) of its
    response(). */
template <int NumBands>
void checkSplitter (double rate, const std::array<double, (size_t) NumBands - 1>& frequencies)
{
    Dsp::LinkwitzRileyCrossover<NumBands> crossover;
    crossover.setup (rate, frequencies);
    const auto length = (int) rate;   // long enough for every band to die away
    const auto bands = bandImpulseResponses (crossover, length);

    std::vector<float> sum ((size_t) length, 0.0f);
    for (const auto& band : bands)
        for (size_t i = 0; i < sum.size(); ++i)
            sum[i] += band[i];

    for (int p = 0; p < 60; ++p)
    {
        const auto f = 20.0 * std::pow (1000.0, p / 59.0);
        ASSERT_NEAR (toDb (std::abs (dftBin (sum, f, rate, 0, length))), 0.0, 0.01) << f << " Hz";

        for (int k = 0; k < NumBands; ++k)
        {
            const auto measured = toDb (std::abs (dftBin (bands[(size_t) k], f, rate, 0, length)));
            const auto designed = toDb (std::abs (crossover.bandResponse (k, f / rate)));

            if (designed > -60.0)
            {
                ASSERT_NEAR (measured, designed, 0.01) << "band " << k << " at " << f << " Hz";
            }
        }
    }
}
} // namespace

TEST (LinkwitzRileyCrossover, BandsAddUpFlatAtAnyCrossoverFrequencies)
{
    {
        SCOPED_TRACE ("two bands");
        checkSplitter<2> (48000.0, { 1000.0 });
    }
    {
        SCOPED_TRACE ("four bands");
        checkSplitter<4> (44100.0, { 300.0, 1200.0, 2200.0 });
    }
    {
        SCOPED_TRACE ("four bands out of order");
        checkSplitter<4> (48000.0, { 5000.0, 200.0, 900.0 });
    }
    {
        SCOPED_TRACE ("six bands");
        checkSplitter<6> (96000.0, { 60.0, 250.0, 1000.0, 4000.0, 12000.0 });
    }
}

TEST (LinkwitzRileyCrossover, BandsKeepTheirOwnRange)
{
    Dsp::LinkwitzRileyCrossover<3> crossover;
    crossover.setup (48000.0, { 500.0, 5000.0 });
    const auto bands = bandImpulseResponses (crossover, 48000);
    const auto levelDb = [&] (int band, double f) { return toDb (std::abs (dftBin (bands[(size_t) band], f, 48000.0, 0, 48000))); };

    // Fourth order: 24 dB per octave away from a crossover, -6 dB at it.
    EXPECT_NEAR (levelDb (0, 500.0), -6.02, 0.05);
    EXPECT_NEAR (levelDb (1, 500.0), -6.02, 0.05);
    EXPECT_LT (levelDb (0, 2000.0), -45.0);
    EXPECT_GT (levelDb (1, 1580.0), -0.5);
    EXPECT_LT (levelDb (1, 125.0), -45.0);
    EXPECT_LT (levelDb (2, 500.0), -75.0);
}

TEST (LinkwitzRileyCrossover, FlushingAfterSilenceLeavesExactZeros)
{
    Dsp::LinkwitzRileyCrossover<4> crossover;
    crossover.setup (96000.0, { 300.0, 1200.0, 2200.0 });
    Dsp::LinkwitzRileyCrossover<4>::State state;
    Dsp::LinkwitzRileyCrossover<4>::Bands bands {};
    const auto noise = makeNoise (9600);

    for (auto v : noise)
        crossover.process (v, bands, state);

    // Silence in blocks of 256, flushed after each, until every band is exactly 0: within a tenth
    // of a second, long before the double-precision history would underflow on its own.
    const auto blockLimit = 40;
    auto silentBlocks = 0;

    for (; silentBlocks < blockLimit; ++silentBlocks)
    {
        auto allZero = true;

        for (int i = 0; i < 256; ++i)
        {
            crossover.process (0.0, bands, state);
            allZero = allZero && std::all_of (bands.begin(), bands.end(), [] (double b) { return b == 0.0; });
        }

        state.flushTinyHistory();

        if (allZero)
            break;
    }

    EXPECT_LT (silentBlocks, blockLimit) << "the history did not clear";
}
