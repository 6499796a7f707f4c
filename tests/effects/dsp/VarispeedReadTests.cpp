#include <gtest/gtest.h>
#include "effects/dsp/VarispeedResampler.h"
#include "DspTestSignals.h"

#include <cmath>
#include <vector>

// The ring read of the modulated delays: per-sample rates, linear interpolation, wrapping at
// both ends of the ring, no low-pass.

using namespace dsptest;

namespace
{
struct Rates
{
    Rates (int n, float rate) : channels (2, std::vector<float> ((size_t) n, rate)) {}

    const float* const* get()
    {
        pointers = { channels[0].data(), channels[1].data() };
        return pointers.data();
    }

    std::vector<std::vector<float>> channels;
    std::vector<const float*> pointers;
};

/** The value an index ring holds at a fractional position, wrapping. */
double ringValueAt (double position, int length)
{
    double p = std::fmod (position, (double) length);
    if (p < 0.0)
        p += length;

    const int i = (int) p;
    const double t = p - i;
    return i + t * (((i + 1) % length) - i);
}
} // namespace

TEST (VarispeedRead, ReadsAtEveryRateAndStartAcrossBothEndsOfTheRing)
{
    const int length = 32;
    const auto ring = indexed (length);

    struct Case { float rate; float start; };
    const Case cases[] = { { 1.0f, 20.0f }, { 1.0f, 20.5f }, { 0.3f, 25.25f }, { 2.5f, 3.0f },
                           { -1.0f, 5.0f }, { -0.7f, 2.5f }, { -1.0f, 0.25f }, { 1.0f, 31.75f } };

    for (const auto& c : cases)
    {
        VarispeedResampler resampler;
        auto out = silence (40);
        Rates rates (40, c.rate);
        const float starts[] = { c.start, c.start };

        resampler.readVarispeed (ring, out, rates.get(), starts, 40);

        for (int k = 0; k < 40; ++k)
        {
            const double expected = ringValueAt (c.start + (double) c.rate * k, length);
            ASSERT_NEAR (out.getSample (0, k), expected, 1.0e-4) << "rate " << c.rate << " start " << c.start << " k " << k;
            ASSERT_NEAR (out.getSample (1, k), -out.getSample (0, k), 1.0e-4) << "rate " << c.rate << " start " << c.start;
        }

        EXPECT_FLOAT_EQ (resampler.getMeanReadRate(), std::abs (c.rate));
    }
}

TEST (VarispeedRead, APositionStillOutsideTheRingAfterOneWrapEndsTheRead)
{
    const auto ring = indexed (16);
    VarispeedResampler resampler;
    juce::AudioBuffer<float> out (2, 8);

    for (const float start : { 40.0f, -40.0f })
    {
        out.clear();
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (out.getWritePointer (ch), 99.0f, 8);

        Rates rates (8, 1.0f);
        const float starts[] = { 1.0f, start };   // channel 0 reads, channel 1 is out of reach
        resampler.readVarispeed (ring, out, rates.get(), starts, 8);

        EXPECT_EQ (out.getSample (0, 7), 8.0f);
        EXPECT_EQ (out.getSample (1, 0), 99.0f) << start;   // untouched
    }

    // A read that jumps out of reach midway stops there; what it read stays.
    out.clear();
    Rates rates (8, 1.0f);
    rates.channels[0][2] = 100.0f;
    const float starts[] = { 1.0f, 1.0f };
    resampler.readVarispeed (ring, out, rates.get(), starts, 8);

    EXPECT_EQ (out.getSample (0, 2), 3.0f);
    EXPECT_EQ (out.getSample (0, 3), 0.0f);
    EXPECT_EQ (out.getSample (1, 3), 0.0f);   // later channels are not read either
}

// A delay line swept by an LFO deep enough that the read runs backwards for part of each cycle:
// the output stays as smooth as the signal itself.
TEST (VarispeedRead, ModulatedReadIsClickFreeForwardsAndBackwards)
{
    const int length = 4800;   // five whole cycles of 50 Hz at 48 kHz: the ring joins seamlessly
    const int n = 24000;
    const double toneCycles = 50.0 / 48000.0;
    const double sweepCycles = 2.0 / 48000.0;
    const auto ring = sine (length, toneCycles, 0.5f, 0.0);

    // The rate swings between -4 and 6 twice a second.
    Rates rates (n, 0.0f);
    for (size_t k = 0; k < (size_t) n; ++k)
        for (auto& channel : rates.channels)
            channel[k] = (float) (1.0 + 5.0 * std::sin (twoPi * sweepCycles * (double) k));

    VarispeedResampler resampler;
    auto out = silence (n);
    const float starts[] = { 100.0f, 100.25f };
    resampler.readVarispeed (ring, out, rates.get(), starts, n);

    // Read at up to 6 times its speed, the sine bends by at most (2 pi 300 / fs)^2 x 0.5 per
    // sample, plus what the change of rate itself adds.
    const double bend = std::pow (twoPi * 6.0 * toneCycles, 2.0) * 0.5
                      + 5.0 * twoPi * sweepCycles * twoPi * toneCycles * 0.5;

    for (int ch = 0; ch < 2; ++ch)
        EXPECT_LT (largestSlopeChange (out, ch, 0, n), 1.5 * bend) << "ch " << ch;
}

// Far into a long ring a float start keeps only a few bits of its fraction; the double start
// lands on the position itself.
TEST (VarispeedRead, DoubleStartsKeepTheirFractionFarIntoALongRing)
{
    // Samples alternate 0, 1, 0, 1: a read between two of them shows its fraction.
    const int length = 1 << 20;
    auto ring = silence (length);
    for (int i = 1; i < length; i += 2)
        for (int ch = 0; ch < 2; ++ch)
            ring.setSample (ch, i, 1.0f);

    VarispeedResampler resampler;
    auto out = silence (4);
    Rates rates (4, 1.0f);
    const double starts[] = { 1000000.03, 1000000.03 };

    resampler.readVarispeed (ring, out, rates.get(), starts, 4);

    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR (out.getSample (0, k), k % 2 == 0 ? 0.03 : 0.97, 1.0e-4) << k;

    const float floatStarts[] = { (float) starts[0], (float) starts[1] };
    resampler.readVarispeed (ring, out, rates.get(), floatStarts, 4);
    EXPECT_GT (std::abs (out.getSample (0, 0) - 0.03f), 0.02f);
}
