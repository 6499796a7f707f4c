/*
 * Checks the parametric equaliser by setting band parameters, sending sines, impulses, noise or a
 * NaN through its audio callback, and comparing the output with known levels, the equaliser's own
 * response query or a second run. ParaRig owns the equaliser and prepares it on construction, so a
 * test only sets bands and runs audio. Filter state and glides carry over from one run of a rig to
 * the next. Tests that need a fixed setting therefore run audio until the glides end, or prepare
 * the equaliser again after setting it.
 */
#include <gtest/gtest.h>

#include "ImpulseResponse.h"
#include "effects/ParametricEQProcessor.h"
#include "support/AllocationCounter.h"
#include "support/ProcessorWaits.h"

#include <cmath>
#include <limits>

using namespace fervor::test;

namespace
{
/** A parametric equaliser prepared at its own rate and block size, driven through its full audio
    callback with no message loop running. */
struct ParaRig
{
    explicit ParaRig (double sampleRate = 48000.0, int blockSize = 512) : rate (sampleRate), block (blockSize)
    {
        prepareEffect (eq, playHead, rate, block);
    }

    // The pointer from getParam is dereferenced unchecked, so the index must exist in the band.
    MidiParam& bandParam (int band, int index) { return *eq.getBand (band).getParam (index); }
    void setBand (int band, int index, float plain) { bandParam (band, index).setPlainValue (plain); }

    /** Runs a sine until the glides of the designs are over; returns the RMS of the last block. */
    double steadyLevelDb (double frequency, int blocks = 24)
    {
        // With the defaults this is 24 * 512 = 12288 samples, about 0.26 s at 48 kHz, of which
        // only the last 512 are measured.
        const auto out = runInBlocks (eq, replicate (makeSine (frequency, rate, blocks * block, 0.25), 2), block);
        // A sine of amplitude 0.25 has an RMS of 0.25 / sqrt (2), so this scaling turns an
        // unchanged level into a ratio of 1, or 0 dB. It holds best when the measured block
        // contains whole periods.
        return toDb (rms (out[0], (blocks - 1) * block, block) * std::sqrt (2.0) / 0.25);
    }

    /** Runs silence while the designs glide to their settings and every tail dies away. */
    void settle() { runInBlocks (eq, Channels (2, std::vector<float> ((size_t) (rate * 0.2))), block); }

    ImpulseResponse impulseResponse() { return measureImpulseResponse (eq, rate, block); }

    ParametricEQProcessor eq;
    CompressorPlayHead playHead;
    double rate;
    // The prepared block size, also used by the rig's own measurements. A test that passes another
    // size to runInBlocks leaves this one as it is.
    int block;
};

constexpr int mix = DynFilterProcessor::mixIndex, freq = DynFilterProcessor::freqIndex,
              gain = DynFilterProcessor::gainIndex, res = DynFilterProcessor::resIndex;
} // namespace

TEST (ParametricEQ, FreshEqualiserIsTheIdentity)
{
    for (auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        ParaRig rig (rate);
        EXPECT_LT (rig.impulseResponse().largestDeviationDb (20.0, 20000.0), 0.01);
    }
}

TEST (ParametricEQ, HostParametersAreTheBandsMixFreqAndGain)
{
    ParaRig rig;
    ASSERT_EQ (rig.eq.getNumParams(), 12);

    for (int b = 0; b < ParametricEQProcessor::numBands; ++b)
        for (int i = 0; i < ParametricEQProcessor::paramsPerBand; ++i)
        {
            // Host parameters are numbered band by band: with three per band, index 7 is parameter
            // 1 of band 2.
            const auto index = b * ParametricEQProcessor::paramsPerBand + i;
            auto* p = rig.eq.getParam (index);
            SCOPED_TRACE (index);
            EXPECT_EQ (p->getIdentifier().toString(), "p" + juce::String (index));
            EXPECT_EQ (p->getName (64), rig.bandParam (b, i).getName (64));

            // A host's change moves the band's own parameter.
            rig.eq.getParameters()[index]->setValueNotifyingHost (0.25f);
            // Read back at once, with no wait, so the change has to reach the band within the call
            // itself.
            EXPECT_FLOAT_EQ (rig.bandParam (b, i).getNormalisedValue(), 0.25f);
        }
}

TEST (ParametricEQ, ChangesAreHeardInTheNextBlockWithoutAMessageLoop)
{
    struct Move
    {
        const char* what;
        int band;
        std::vector<std::pair<int, float>> setting;   // band parameter, plain value
        std::vector<std::pair<int, float>> move;      // applied between two blocks
        // Frequency in Hz at which the level is compared with beforeDb and then afterDb, both
        // within 1 dB. It is shifted slightly to fit the measuring window.
        double probe;
        double beforeDb, afterDb;
    };

    const Move moves[] = {
        { "low shelf gain", 0, { { freq, 400.0f } }, { { gain, 12.0f } }, 60.0, 0.0, 12.0 },
        { "high shelf gain", 3, { { freq, 2000.0f } }, { { gain, -12.0f } }, 12000.0, 0.0, -12.0 },
        { "high shelf frequency", 3, { { freq, 8000.0f }, { gain, 12.0f } }, { { freq, 300.0f } }, 2000.0, 0.5, 12.0 },
        { "band shelf gain", 1, { { freq, 1000.0f }, { res, 800.0f } }, { { gain, 10.0f } }, 1000.0, 0.0, 10.0 },
        { "band shelf width", 2, { { freq, 1000.0f }, { res, 100.0f }, { gain, 10.0f } }, { { res, 1200.0f } }, 1300.0, 0.0, 8.1 },
        { "band mix", 0, { { freq, 400.0f }, { gain, 12.0f } }, { { mix, 0.0f } }, 60.0, 12.0, 0.0 },
    };

    for (const auto& m : moves)
    {
        SCOPED_TRACE (m.what);
        // The long block leaves 2048 samples, about 43 ms, for the glide before the half that is
        // measured.
        ParaRig rig (48000.0, 4096);

        // A probe of whole periods in half a block.
        const auto binHz = rig.rate / (rig.block / 2);
        // At 48 kHz a bin is 48000 / 2048 = 23.4375 Hz, so 60 Hz becomes 3 bins, or 70.3 Hz. Whole
        // periods make the RMS independent of the sine's phase, and the minimum of one bin keeps a
        // low probe from rounding to 0 Hz.
        const auto probe = juce::jmax (1.0, std::round (m.probe / binHz)) * binHz;

        for (const auto& [index, value] : m.setting)
            rig.setBand (m.band, index, value);

        EXPECT_NEAR (rig.steadyLevelDb (probe, 6), m.beforeDb, 1.0);

        for (const auto& [index, value] : m.move)
            rig.setBand (m.band, index, value);

        // One more block: its second half has the new setting.
        const auto out = runInBlocks (rig.eq, replicate (makeSine (probe, rig.rate, rig.block, 0.25), 2), rig.block);
        const auto heard = toDb (rms (out[0], rig.block / 2, rig.block / 2) * std::sqrt (2.0) / 0.25);
        EXPECT_NEAR (heard, m.afterDb, 1.0);
    }
}

TEST (ParametricEQ, ResponseQueryAgreesWithTheMeasuredResponse)
{
    // Band 1's cut is centred on 1000 Hz, where the check after disabling the band looks for it.
    ParaRig rig (44100.0);
    rig.setBand (0, freq, 200.0f);
    rig.setBand (0, gain, 9.0f);
    rig.setBand (1, freq, 1000.0f);
    rig.setBand (1, res, 600.0f);
    rig.setBand (1, gain, -12.0f);
    rig.setBand (3, freq, 6000.0f);
    rig.setBand (3, gain, 6.0f);
    rig.setBand (2, mix, 0.5f);
    // Without this the impulse would be measured while the designs still glide, and could not be
    // held to 0.05 dB.
    rig.settle();

    const auto response = rig.impulseResponse();

    // The query takes frequency as a fraction of Nyquist: 1000 Hz at 44.1 kHz is 1000 / 22050,
    // about 0.045.
    for (auto f : { 40.0, 200.0, 700.0, 1000.0, 1500.0, 4000.0, 12000.0 })
        EXPECT_NEAR (toDb (rig.eq.getMagnitudeResponse (f / (rig.rate / 2.0))), response.dbAt (f), 0.05) << f << " Hz";

    // A disabled band leaves the query (and the sound).
    rig.eq.getBand (1).enabledParam.setPlainValue (0.0f);
    const auto withoutBand1 = rig.impulseResponse();
    EXPECT_NEAR (toDb (rig.eq.getMagnitudeResponse (1000.0 / (rig.rate / 2.0))), withoutBand1.dbAt (1000.0), 0.05);
    // Agreement alone would also pass if both sides kept the band. A level above -1 dB shows that
    // the 12 dB cut has really gone.
    EXPECT_GT (withoutBand1.dbAt (1000.0), -1.0);
}

TEST (ParametricEQ, StateRoundTripRestoresEveryBand)
{
    ParaRig source;
    source.setBand (0, freq, 150.0f);
    source.setBand (0, gain, 6.0f);
    source.setBand (1, freq, 900.0f);
    source.setBand (1, res, 300.0f);
    source.setBand (1, gain, -9.0f);
    source.setBand (2, mix, 0.5f);
    source.setBand (3, gain, 3.0f);
    source.eq.getBand (2).enabledParam.setPlainValue (0.0f);

    juce::MemoryBlock chunk;
    source.eq.getStateInformation (chunk);

    ParaRig restored;
    restored.eq.setStateInformation (chunk.getData(), (int) chunk.getSize());
    // Nothing may be read from the restored equaliser before this wait succeeds, as loading may
    // still be in progress when setStateInformation returns.
    ASSERT_TRUE (waitUntilIdle (restored.eq));

    for (int b = 0; b < ParametricEQProcessor::numBands; ++b)
    {
        SCOPED_TRACE (b);
        // Runs up to and including res; enabledParam is not reached through these indexes and is
        // compared separately below.
        for (int i = 0; i <= res; ++i)
            EXPECT_FLOAT_EQ (restored.bandParam (b, i).getNormalisedValue(), source.bandParam (b, i).getNormalisedValue()) << i;
        EXPECT_EQ (restored.eq.getBand (b).enabledParam.getPlainValue(), source.eq.getBand (b).enabledParam.getPlainValue());
    }

    // Equal parameters do not prove that the filters were redesigned from them, so the sound is
    // compared too.
    const auto a = source.impulseResponse(), b = restored.impulseResponse();
    for (auto f : { 100.0, 900.0, 5000.0 })
        EXPECT_NEAR (a.dbAt (f), b.dbAt (f), 0.01) << f << " Hz";
}

TEST (ParametricEQ, NaNBlockComesOutSilentAndTheEqualiserRecovers)
{
    ParaRig rig;
    rig.setBand (1, gain, 6.0f);
    Channels bad (2, std::vector<float> ((size_t) rig.block, 0.1f));
    // One bad sample in one channel is enough; both channels are then checked.
    bad[1][7] = std::numeric_limits<float>::quiet_NaN();

    for (const auto& ch : runInBlocks (rig.eq, bad, rig.block))
        for (auto s : ch)
            ASSERT_TRUE (std::isfinite (s));

    // A NaN left in recursive filter state would spoil all later output, so eight blocks of
    // ordinary noise must come out finite on the same equaliser.
    for (const auto& ch : runInBlocks (rig.eq, replicate (makeNoise (rig.block * 8), 2), rig.block))
        for (auto s : ch)
            ASSERT_TRUE (std::isfinite (s));
}

TEST (ParametricEQ, OutputDoesNotDependOnBlockSize)
{
    const auto noise = replicate (makeNoise (12000), 2);
    Channels reference;

    // Prepared block size, then the host's block size (longer than prepared in the last cases).
    const std::pair<int, int> blockSizes[] = { { 512, 512 }, { 1, 1 }, { 64, 64 }, { 480, 480 }, { 512, 2048 }, { 64, 1000 } };

    for (const auto& [prepared, hostBlock] : blockSizes)
    {
        SCOPED_TRACE (juce::String (prepared) + " / " + juce::String (hostBlock));
        ParaRig rig (48000.0, prepared);
        rig.setBand (0, freq, 300.0f);
        rig.setBand (0, gain, 6.0f);
        rig.setBand (2, freq, 3000.0f);
        rig.setBand (2, res, 900.0f);
        rig.setBand (2, gain, -9.0f);
        rig.setBand (2, mix, 40.0f);
        rig.eq.prepareToPlay (rig.rate, prepared);   // starts at the settings, without a glide
        const auto out = runInBlocks (rig.eq, noise, hostBlock);

        // The first case, 512 / 512, becomes the reference for the others.
        if (reference.empty())
        {
            reference = out;
            continue;
        }

        for (size_t c = 0; c < 2; ++c)
            for (size_t i = 0; i < out[c].size(); ++i)
                ASSERT_NEAR (out[c][i], reference[c][i], 1.0e-5f) << "channel " << c << " sample " << i;
    }
}

TEST (ParametricEQ, AudioPathAllocatesNothingAfterWarmUp)
{
    ParaRig rig;
    juce::AudioBuffer<float> buffer (2, rig.block);
    juce::MidiBuffer midi;
    auto runBlock = [&] (int k) {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < rig.block; ++i)
                buffer.setSample (c, i, 0.3f * std::sin (0.01f * (float) (k * rig.block + i)));
        // Processing overwrites the buffer, so it is refilled for each block, with the phase
        // running on from the block before.
        rig.eq.processBlock (buffer, midi);
    };

    for (int k = 0; k < 4; ++k)
        runBlock (k);

    // Counting starts here, after the rig, the buffers and four warm-up blocks have made their
    // allocations.
    ScopedAllocationCount allocations;

    for (int k = 4; k < 40; ++k)
    {
        // The setters lie inside the counted region, so a parameter change may not allocate
        // either. The bands take turns, with frequencies rising from 300 Hz at k = 4 to 2050 Hz at
        // k = 39 and gains between -6 and 5, which keeps the designs moving.
        rig.setBand (k % 4, freq, 100.0f + 50.0f * (float) k);
        rig.setBand (k % 4, gain, (float) (k % 12) - 6.0f);
        rig.setBand ((k + 1) % 4, mix, (float) (k % 3) / 2.0f);
        runBlock (k);
    }

    EXPECT_EQ (allocations.count(), 0);
}
