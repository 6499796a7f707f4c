/*
 * Measures the equaliser from outside: impulses, steady sines and noise go through its audio
 * callback and the output is compared with the gains that were set. Settings reach the sound only
 * while blocks run, so the tests set a value, run audio until it has taken hold, and then measure.
 * Band gains get there by a short ramp, which settle() waits out. A new Q needs a design built off
 * the audio thread and taken up by a later block, which applyQ() waits for.
 */
#include <gtest/gtest.h>

#include "ImpulseResponse.h"
#include "SineBlocks.h"
#include "effects/GraphicEQProcessor.h"
#include "support/AllocationCounter.h"
#include "support/ProcessorWaits.h"

#include <atomic>
#include <cmath>
#include <thread>

using namespace fervor::test;

namespace
{
/** A graphic equaliser prepared at its own rate and block size, driven through its full audio
    callback. */
struct GraphicRig
{
    explicit GraphicRig (double sampleRate = 48000.0, int blockSize = 512) : rate (sampleRate), block (blockSize)
    {
        prepareEffect (eq, playHead, rate, block);
    }

    // Sets only the target: the gain ramps there over the blocks that follow, so a steady
    // measurement needs settle() first.
    void setBandDb (int band, float db) { eq.getParam (GraphicEQProcessor::firstBandIndex + band)->setPlainValue (db); }
    Channels run (const Channels& input) { return runInBlocks (eq, input, block); }

    /** Runs silence until every ramp has ended and every tail has died away. */
    void settle() { run (Channels (2, std::vector<float> ((size_t) (rate * 0.3)))); }

    /** Sets a new Q and runs blocks until the audio thread uses the design built for it. */
    bool applyQ (float q)
    {
        eq.getParam (GraphicEQProcessor::qIndex)->setPlainValue (q);
        // Reads the value back because the wait below compares exactly: any rounding in the
        // parameter's own conversion would otherwise keep it from ever matching q.
        const auto wanted = (double) eq.getParam (GraphicEQProcessor::qIndex)->getPlainValue();
        // Each pass has to run a block as well as deliver notifications, since a finished design
        // is taken up only inside the audio callback. Callers assert the result, or they would
        // measure the old Q.
        return pumpUntil ([&] {
            deliverParameterNotifications();
            run (Channels (2, std::vector<float> ((size_t) block)));
            return eq.getAppliedQ() == wanted;
        });
    }

    /** The level (dB re the input) of a steady sine at the end of a long run. */
    double sineLevelDb (double frequency)
    {
        const auto length = (int) rate / 2;
        const auto out = run (replicate (makeSine (frequency, rate, length, 0.25), 2));
        // Analyses only the last tenth of a second, after the onset has died away: at 48 kHz the
        // run is 24000 samples and the window covers 19200 to 23999.
        const auto window = (int) rate / 10;
        // A sine of amplitude A gives a bin of about A * window / 2. At unity gain that is 0.25 *
        // 4800 / 2 = 600, and 600 * 2 / 4800 / 0.25 = 1, or 0 dB.
        return toDb (std::abs (dftBin (out[0], frequency, rate, length - window, window)) * 2.0 / window / 0.25);
    }

    ImpulseResponse impulseResponse() { return measureImpulseResponse (eq, rate, block, 0.5f, 1 << 16); }

    GraphicEQProcessor eq;
    CompressorPlayHead playHead;
    double rate;
    int block;
};

constexpr int bandCount = GraphicEQProcessor::bandCount;
} // namespace

TEST (GraphicEQ, ParametersKeepTheirNamesKeysRangesAndNeutralDefaults)
{
    GraphicEQProcessor eq;
    ASSERT_EQ (eq.getNumParams(), 2 + bandCount);

    auto& q = *eq.getParam (GraphicEQProcessor::qIndex);
    EXPECT_EQ (q.getIdentifier().toString(), "Q");
    EXPECT_NEAR (q.getPlainValue(), 4.3189f, 1.0e-3f);
    EXPECT_FLOAT_EQ (q.getCurrentRangeStart(), 0.1f);
    EXPECT_FLOAT_EQ (q.getCurrentRangeEnd(), 20.0f);

    EXPECT_NEAR (GraphicEQProcessor::bandFrequency (0), 20.0, 1.0e-6);

    for (int k = 0; k < bandCount; ++k)
    {
        SCOPED_TRACE (k);
        auto& p = *eq.getParam (GraphicEQProcessor::firstBandIndex + k);
        // The cast drops the fraction, so the expected name carries the centre truncated to whole
        // hertz, not rounded.
        const auto hz = juce::String ((int) GraphicEQProcessor::bandFrequency (k));
        // The number in the identifier counts bands from 0, not parameters, so it does not include
        // firstBandIndex.
        EXPECT_EQ (p.getIdentifier().toString(), "test" + juce::String (k));
        EXPECT_EQ (p.getName (64), "Freq " + hz);
        EXPECT_FLOAT_EQ (p.getPlainValue(), 0.0f);
        EXPECT_FLOAT_EQ (p.getCurrentRangeStart(), -100.0f);
        EXPECT_FLOAT_EQ (p.getCurrentRangeEnd(), 20.0f);
        // The default is held on the 0 to 1 scale and has to be converted before it can be
        // compared with 0 dB.
        EXPECT_NEAR (p.convertFrom0to1 (p.getDefaultValue()), 0.0f, 1.0e-3f) << "the default is neutral";

        if (k > 0)
        {
            EXPECT_GT (GraphicEQProcessor::bandFrequency (k), GraphicEQProcessor::bandFrequency (k - 1));
        }
    }
}

// A new rig has every band at 0 dB, so this measures how well the bands recombine into the input.
// Q is taken at its default and at both ends of its range because each value has its own design.
TEST (GraphicEQ, NeutralEqualiserIsFlatFrom20HzTo20kHzAtAnyQ)
{
    for (auto rate : { 44100.0, 48000.0, 96000.0 })
        for (auto q : { 0.1f, 4.3189f, 20.0f })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, Q " + juce::String (q));
            GraphicRig rig (rate);
            ASSERT_TRUE (rig.applyQ (q));
            EXPECT_LT (rig.impulseResponse().largestDeviationDb (20.0, 20000.0), 0.1);
        }
}

TEST (GraphicEQ, ABandAtMinus100dBSilencesItsCentreAndLeavesFarFrequencies)
{
    for (auto rate : { 44100.0, 96000.0 })
        for (int band : { 0, 1, 7, 15, 24, 29, 30 })
        {
            SCOPED_TRACE (juce::String (band) + " at " + juce::String (rate) + " Hz");
            GraphicRig rig (rate);
            rig.setBandDb (band, -100.0f);
            rig.settle();

            const auto centre = GraphicEQProcessor::bandFrequency (band);
            // Two octaves away, on the side that stays inside the audible range: 20 Hz is checked
            // at 80 Hz, while a centre of 16 kHz is checked at 4 kHz, since 64 kHz would lie
            // beyond half of either sample rate.
            const auto far = centre > 1000.0 ? centre / 4.0 : centre * 4.0;
            EXPECT_NEAR (rig.impulseResponse().dbAt (far), 0.0, 0.05);
            EXPECT_LT (rig.sineLevelDb (centre), -40.0);
        }
}

TEST (GraphicEQ, BandsAddUpFromSilenceWhenAllAreDownToFlatWhenAllAreLevel)
{
    const auto noise = [] (double rate)
    {
        // The fixed seed makes each call at one rate return the same samples, so input and output
        // levels can be compared and a failure repeats.
        juce::Random random (204);
        std::vector<float> samples ((size_t) rate / 2);

        for (auto& s : samples)
            s = 0.5f * (random.nextFloat() * 2.0f - 1.0f);

        return replicate (samples, 2);
    };

    const auto rms = [] (const std::vector<float>& samples, size_t from)
    {
        double sum = 0.0;

        for (auto i = from; i < samples.size(); ++i)
            sum += (double) samples[i] * samples[i];

        // Needs from to be below the number of samples, otherwise this divides by zero.
        return std::sqrt (sum / (double) (samples.size() - from));
    };

    struct Case { const char* what; float everyBandDb; int soloBand; };
    const Case cases[] = {
        { "every band at -100 dB", -100.0f, -1 },
        { "every band at -12 dB",  -12.0f,  -1 },
        { "every band at 0 dB",     0.0f,   -1 },
        { "every band at -100 dB but one at 0 dB", -100.0f, 15 },
    };

    for (auto rate : { 44100.0, 96000.0 })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.what) + " at " + juce::String (rate) + " Hz");
            GraphicRig rig (rate);

            // A soloBand of -1 matches no k, so every band then gets the common level.
            for (int k = 0; k < bandCount; ++k)
                rig.setBandDb (k, k == c.soloBand ? 0.0f : c.everyBandDb);

            rig.settle();

            if (c.soloBand >= 0)
            {
                const auto centre = GraphicEQProcessor::bandFrequency (c.soloBand);
                EXPECT_NEAR (rig.sineLevelDb (centre), 0.0, 0.1) << "the band left up passes its centre";
                EXPECT_LT (rig.sineLevelDb (centre * 4.0), -20.0) << "far from it only the band's skirt passes";
                EXPECT_LT (rig.sineLevelDb (centre / 4.0), -20.0) << "far from it only the band's skirt passes";
            }
            else if (c.everyBandDb <= -100.0f)
            {
                const auto out = rig.run (noise (rate));
                // Exact zero, not merely quiet: -100 dB has to act as off. A plain gain of 0.00001
                // would leave an rms of about 0.000003 from this noise. It holds only because
                // settle() has let the ramps and tails end.
                EXPECT_EQ (rms (out[0], 0), 0.0) << "silence";
                EXPECT_EQ (rms (out[1], 0), 0.0) << "silence";
            }
            else
            {
                const auto response = rig.impulseResponse();

                // Factors of 1.25 give 31 points, the last near 16.2 kHz.
                for (double f = 20.0; f <= 20000.0; f *= 1.25)
                    ASSERT_NEAR (response.dbAt (f), c.everyBandDb, 0.1) << f << " Hz: flat at the bands' level";

                const auto in = noise (rate);
                const auto out = rig.run (in);
                EXPECT_NEAR (toDb (rms (out[0], 0) / rms (in[0], 0)), c.everyBandDb, 0.1);
            }
        }
}

TEST (GraphicEQ, ABandGainIsItsCentresGain)
{
    // The other bands stay at 0 dB, so each case also shows that they do not pull a centre away
    // from its own gain. At 20 dB the sine of 0.25 comes out at 2.5, so the path must not clip at
    // 1.
    const struct { int band; float db; } cases[] = { { 3, 12.0f }, { 12, -6.0f }, { 20, 20.0f }, { 27, -24.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.band);
        GraphicRig rig;
        rig.setBandDb (c.band, c.db);
        rig.settle();
        EXPECT_NEAR (rig.sineLevelDb (GraphicEQProcessor::bandFrequency (c.band)), c.db, 0.1);
    }
}

TEST (GraphicEQ, ResponseCurveIsTheResponseApplied)
{
    EXPECT_NEAR (GraphicEQProcessor::responsePointFrequency (0), 20.0, 1.0e-6);

    for (auto q : { 4.3189f, 1.0f })
    {
        SCOPED_TRACE (q);
        GraphicRig rig (44100.0);
        ASSERT_TRUE (rig.applyQ (q));
        rig.setBandDb (2, 9.0f);
        // Bands 14 and 15 are neighbours with very different gains, which tests the curve where
        // their responses overlap.
        rig.setBandDb (14, -100.0f);
        rig.setBandDb (15, -12.0f);
        rig.setBandDb (28, 6.0f);
        rig.settle();
        const auto response = rig.impulseResponse();

        for (int p = 0; p < GraphicEQProcessor::numCurvePoints; p += 5)
        {
            const auto f = GraphicEQProcessor::responsePointFrequency (p);
            const auto curve = toDb (rig.eq.getResponsePoint (p));
            // Deep in a notch a tiny error is large in decibels: 0.0004 on a gain of 0.001 is
            // about 3 dB, but on a gain of 1 it is below 0.01 dB.
            ASSERT_NEAR (curve, response.dbAt (f), curve < -40.0 ? 3.0 : 0.05) << "point " << p << ", " << f << " Hz";
        }
    }
}

TEST (GraphicEQ, GainChangesRampOverTenMillisecondsWithoutAClick)
{
    const auto band = 16;
    const auto f = GraphicEQProcessor::bandFrequency (band);
    Channels reference;

    for (int block : { 64, 1000, 37 })
    {
        SCOPED_TRACE (block);
        GraphicRig rig (48000.0, block);
        const auto sine = makeSine (f, rig.rate, 24000, 0.5);
        // Plays the first 0.1 s at neutral gain. The next run continues the sine at sample 4800,
        // so any jump in the output comes from the gain change and not from a break in the input.
        rig.run (replicate (std::vector<float> (sine.begin(), sine.begin() + 4800), 2));

        rig.setBandDb (band, -100.0f);
        const auto out = rig.run (replicate (std::vector<float> (sine.begin() + 4800, sine.end()), 2));

        // Level in 1 ms windows: half way (-6 dB) at 5 ms, gone soon after 10 ms.
        const auto windowDb = [&] (double ms) { return toDb (rms (out[0], (int) (ms * 48.0) - 24, 48) * std::sqrt (2.0) / 0.5); };
        // The window covers samples 216 to 263 after the change. A linear ramp is at 0.5 there, or
        // -6 dB, and at 0.2, or -14 dB, by 8 ms. The tolerance is wide because so short a window
        // need not hold whole cycles.
        EXPECT_NEAR (windowDb (5.0), -6.0, 1.5);
        EXPECT_GT (windowDb (8.0), -20.0);
        EXPECT_LT (windowDb (15.0), -40.0);

        // No step larger than the sine's own largest step.
        EXPECT_LT (largestStep (out[0], 1, 2000), largestStep (sine, 1, 2000) * 1.02);

        // The first block size sets the reference and the others must match it sample by sample,
        // so the ramp may not depend on block edges. Its 480 samples span several blocks of 64 or
        // 37 but fit inside one of 1000.
        if (reference.empty())
            reference = out;
        else
            for (size_t i = 0; i < out[0].size(); ++i)
                ASSERT_NEAR (out[0][i], reference[0][i], 1.0e-5f) << "sample " << i;
    }
}

TEST (GraphicEQ, QRebuildIsSwappedInAtABlockBoundaryAndAllocatesNothingThere)
{
    GraphicRig rig;
    ASSERT_TRUE (rig.applyQ (1.0f));
    const auto band = 10;
    // 15 % above the centre, a wide band's cut still reaches this frequency and a narrow one's
    // hardly does, so its level tells which design is sounding.
    const auto off = GraphicEQProcessor::bandFrequency (band) * 1.15;
    rig.setBandDb (band, -100.0f);
    rig.settle();
    const auto wide = rig.impulseResponse().dbAt (off);

    juce::AudioBuffer<float> buffer (2, rig.block);
    juce::MidiBuffer midi;
    buffer.clear();

    rig.eq.getParam (GraphicEQProcessor::qIndex)->setPlainValue (20.0f);
    {
        ScopedAllocationCount allocations;
        rig.eq.processBlock (buffer, midi);   // asks for the design
        EXPECT_EQ (allocations.count(), 0);
    }

    EXPECT_NE (rig.eq.getAppliedQ(), 20.0) << "the design is built off the audio thread";
    // The counter starts after the notifications are delivered, so only the callback is counted,
    // including the block that swaps the design in.
    ASSERT_TRUE (pumpUntil ([&] {
        deliverParameterNotifications();
        ScopedAllocationCount allocations;
        rig.eq.processBlock (buffer, midi);   // takes it when it is there
        EXPECT_EQ (allocations.count(), 0);
        return rig.eq.getAppliedQ() == 20.0;
    }));

    rig.settle();
    const auto narrow = rig.impulseResponse().dbAt (off);
    EXPECT_LT (wide, -6.0);
    EXPECT_GT (narrow, -1.0);
}

TEST (GraphicEQ, QMovesWhileAudioRunsOnItsOwnThread)
{
    GraphicRig rig;
    rig.setBandDb (12, -20.0f);
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, rig.block);
        juce::MidiBuffer midi;

        while (! stop.load())
        {
            // Refilled on every pass because processBlock writes its output over the input.
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < rig.block; ++i)
                    buffer.setSample (c, i, 0.3f * std::sin (0.02f * (float) i));

            const juce::ScopedLock sl (rig.eq.getCallbackLock());
            rig.eq.processBlock (buffer, midi);
            ++blocks;
        }
    });

    for (auto q : { 1.0f, 12.0f, 0.3f, 7.5f, 20.0f, 2.0f })
    {
        auto& param = *rig.eq.getParam (GraphicEQProcessor::qIndex);
        param.setPlainValue (q);
        const auto wanted = (double) param.getPlainValue();
        // Unlike applyQ(), this runs no blocks itself: the audio thread has to take the design. It
        // is an EXPECT because an ASSERT would leave the test with the thread still joinable,
        // which ends the program.
        EXPECT_TRUE (pumpUntil ([&] {
            deliverParameterNotifications();
            return rig.eq.getAppliedQ() == wanted;
        })) << q;
    }

    // Has to come before join(), which would otherwise wait for ever on the loop.
    stop = true;
    audio.join();
    EXPECT_GT (blocks.load(), 0);
}

TEST (GraphicEQ, StateRoundTripRestoresGainsAndQ)
{
    GraphicRig source;
    ASSERT_TRUE (source.applyQ (2.5f));
    source.setBandDb (4, 6.0f);
    source.setBandDb (19, -100.0f);
    source.setBandDb (30, -3.0f);

    juce::MemoryBlock chunk;
    source.eq.getStateInformation (chunk);

    GraphicRig restored;
    restored.eq.setStateInformation (chunk.getData(), (int) chunk.getSize());
    ASSERT_TRUE (waitUntilIdle (restored.eq));

    for (int i = 0; i < source.eq.getNumParams(); ++i)
        EXPECT_FLOAT_EQ (restored.eq.getParam (i)->getPlainValue(), source.eq.getParam (i)->getPlainValue()) << i;

    // The parameters have already been compared, so setting Q again cannot hide a bad restore; the
    // call is here to wait for the design.
    ASSERT_TRUE (restored.applyQ (2.5f));
    source.settle();
    restored.settle();
    const auto a = source.impulseResponse(), b = restored.impulseResponse();

    for (auto f : { 100.0, 1000.0, 5000.0, 17000.0 })
        EXPECT_NEAR (a.dbAt (f), b.dbAt (f), 0.01) << f << " Hz";
}

TEST (GraphicEQ, AudioPathAllocatesNothingAfterWarmUp)
{
    GraphicRig rig;
    fervor::test::SineBlocks blocks (rig.block);
    constexpr int warmUp = 4;

    const auto allocations = fervor::test::allocationsAfterWarmUp ([&] (int k)
    {
        // Gains start moving only after the warm-up, so ramps are part of what is counted. At k =
        // 8 band 8 goes to 4 dB; at k = 10 band 10 goes to 12 - 100 = -88 dB.
        if (k >= warmUp)
            rig.setBandDb (k % bandCount, (float) (k % 7) * 4.0f - 100.0f * (float) (k % 5 == 0));
        blocks.run (rig.eq, k);
    }, warmUp, 60);

    EXPECT_EQ (allocations, 0);
}
