/*
 * Tests the three-band compressor through its parameters and its audio callback. MBandRig prepares
 * a processor, opens its bands and plays silence until the start-up ramps are over; a test then
 * moves band entries by index and sends noise, tones or an impulse through it. The sound is mostly
 * judged against a second run, such as the splitter alone, a rig left open or one with smaller
 * blocks, so both runs need matching input and history. Other tests cover how the entries map to
 * the band compressors, saved state and allocation.
 */
#include <gtest/gtest.h>

#include "ImpulseResponse.h"
#include "effects/MBandCompressorProcessor.h"
#include "support/AllocationCounter.h"
#include "support/ProcessorWaits.h"

using namespace fervor::test;

namespace
{
constexpr double rate = 48000.0;

/** One tone in each of Lo, Mid, Hi, and one in the part of Mid above 1.2 kHz, with the band each
    belongs to. */
const struct
{
    double frequency;
    int band;
} tones[] = {
    { 100.0, MBandCompressorProcessor::lo },
    { 700.0, MBandCompressorProcessor::mid },
    { 1500.0, MBandCompressorProcessor::mid },
    { 6000.0, MBandCompressorProcessor::hi },
};

// Positions within one band's group of eight entries, in the order Threshold, Ratio, Attack,
// Release, Lookahead, Window, Gain, Knee. They are not the compressor's own parameter indices,
// which run in another order.
enum BandOffset
{
    thresholdOffset = 0,
    ratioOffset = 1,
    lookaheadOffset = 4,
    kneeOffset = 7
};

int bandParamIndex (int band, int offset)
{
    // The three mix entries come first and each band then takes eight, so the Mid knee is 3 + 1 *
    // 8 + 7 = 18.
    return MBandCompressorProcessor::firstBandIndex + band * MBandCompressorProcessor::paramsPerBand + offset;
}

struct MBandRig
{
    explicit MBandRig (int blockSize = 512, double rateHz = rate) : block (blockSize), sampleRate (rateHz)
    {
        prepareEffect (mb, playHead, sampleRate, blockSize);

        // Hard knee and no lookahead for every band; thresholds open.
        for (int band = 0; band < MBandCompressorProcessor::numBands; ++band)
        {
            setBand (band, kneeOffset, 0.0f);
            setBand (band, lookaheadOffset, 0.0f);
            setBand (band, thresholdOffset, 0.0f);
        }

        // The silence lasts 28800 samples at 48 kHz. It also runs the first blocks, which hand the
        // settings above to the band compressors before a test sends any sound.
        run (Channels (2, std::vector<float> ((size_t) (sampleRate * 0.6))));   // the make-up ramps end
    }

    void set (int index, float plain) { mb.getParam (index)->setPlainValue (plain); }

    /** Sets a band entry, as a control does; the band's compressor takes it at the start of the
        next block, with no message loop running. */
    void setBand (int band, int offset, float plain)
    {
        mb.getParam (bandParamIndex (band, offset))->setPlainValue (plain);
    }

    /** Compresses a band as hard as it goes from a threshold of -40 dB. */
    void squeeze (int band)
    {
        setBand (band, thresholdOffset, -40.0f);
        // The ratio is taken from the end of the parameter's own range, so the helper stays at the
        // maximum if that range changes.
        auto* ratio = mb.getParam (bandParamIndex (band, ratioOffset));
        setBand (band, ratioOffset, ratio->getNormalisableRange().end);
    }

    Channels run (const Channels& input) { return runInBlocks (mb, input, block); }

    MBandCompressorProcessor mb;
    CompressorPlayHead playHead;
    // Only sets how run cuts up its input. Changing it later does not prepare the processor again,
    // which the long-block test relies on.
    int block;
    double sampleRate;
};

Channels fourTones (int numSamples)
{
    std::vector<float> s ((size_t) numSamples, 0.0f);

    for (const auto& tone : tones)
    {
        // Four tones of amplitude 0.25 can add up to at most 1.0. They are made at the file's
        // fixed rate, so they fit only rigs running at 48 kHz.
        const auto sine = makeSine (tone.frequency, rate, numSamples, 0.25);
        for (size_t i = 0; i < s.size(); ++i)
            s[i] += sine[i];
    }

    return replicate (s, 2);
}

double toneLevelDb (const std::vector<float>& s, double frequency)
{
    // Only the second half is measured, so the attack has settled. With one second of input that
    // is 24000 samples and 2 Hz per bin; the four tones all fall on whole bins and do not leak
    // into each other.
    const auto start = (int) s.size() / 2;
    const auto length = (int) s.size() - start;
    // A sine of amplitude A gives a DFT magnitude of A * length / 2, so the factor 2 / length
    // recovers A: an untouched tone of 0.25 reads about -12 dB.
    return toDb (2.0 * std::abs (dftBin (s, frequency, rate, start, length)) / length);
}
} // namespace

TEST (MBandCompressor, ExposesEachBandsControlsUnderItsPrefix)
{
    MBandCompressorProcessor mb;
    // Three mix entries plus three bands of eight.
    ASSERT_EQ (mb.getNumParams(), 27);

    const char* const controls[] = { "Threshold", "Ratio", "Attack", "Release", "Lookahead", "Window", "Gain", "Knee" };
    // For each control above, its index in the band's CompressorProcessor. The orders differ: Knee
    // is the last entry of a band but parameter 5 of the compressor.
    const int sources[] = { 1, 2, 3, 4, 6, 7, 8, 5 };
    const char* const prefixes[] = { "Lo", "Mid", "Hi" };

    // The Lo, Mid and Hi mix entries are expected to point at this one value object, so moving one
    // moves all three.
    auto* sharedMix = mb.splitter.getParam (MultiBandEQProcessor::mixIndex)->getValueObject();

    for (int k = 0; k < 3; ++k)
    {
        EXPECT_EQ (mb.getParam (k)->getName (100), juce::String (prefixes[k]) + " Mix");
        EXPECT_EQ (mb.getParam (k)->getValueObject(), sharedMix);
    }

    for (int band = 0; band < 3; ++band)
        for (int o = 0; o < 8; ++o)
        {
            auto* p = mb.getParam (bandParamIndex (band, o));
            EXPECT_EQ (p->getName (100), juce::String (prefixes[band]) + " " + controls[o]);
            // The pointers are compared, not the values: the entry and the band's compressor must
            // share one value object, so nothing has to be copied between them.
            EXPECT_EQ (p->getValueObject(), mb.getBandCompressor (band).getParam (sources[o])->getValueObject());
        }

    // Each entry saves under a name of its own, so the bands cannot overwrite each other.
    juce::StringArray ids;
    // A repeated identifier is not added, so a clash shows as a count below 27.
    for (int i = 0; i < mb.getNumParams(); ++i)
        ids.addIfNotAlreadyThere (mb.getParam (i)->getIdentifier().toString());
    EXPECT_EQ (ids.size(), 27);
}

TEST (MBandCompressor, OpenThresholdsGiveTheSplittersSumAndTheEffectIsNotSilent)
{
    MBandRig rig;
    const auto noise = replicate (makeNoise ((int) rate / 2, 7, 0.03f), 2);
    const auto out = rig.run (noise);

    // The splitter alone is the reference. It has not played the rig's opening silence, but
    // silence leaves filters that start at rest where they were, so the two outputs can be
    // compared.
    MultiBandEQProcessor reference;
    prepareEffect (reference, rig.playHead, rate, 512);
    const auto expected = runInBlocks (reference, noise, 512);

    // A match alone would also pass if both outputs were silent, so the level is checked first.
    EXPECT_GT (rms (out[0], 0, (int) out[0].size()), 0.01);

    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < out[c].size(); i += 7)
            ASSERT_NEAR (out[c][i], expected[c][i], 1.0e-4f) << "channel " << c << " sample " << i;
}

TEST (MBandCompressor, BelowThresholdEveryFrequencyKeepsItsLevel)
{
    for (auto sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (sampleRate);
        MBandRig rig (512, sampleRate);
        // An impulse of 0.1 lies 20 dB under full scale and so below the open thresholds of 0 dB;
        // what is measured is the split and the sum of the bands without compression.
        const auto response = measureImpulseResponse (rig.mb, sampleRate, rig.block, 0.1f);

        EXPECT_LT (response.largestDeviationDb (20.0, 20000.0), 0.1);
    }
}

TEST (MBandCompressor, CompressesOnlyTheBandOverItsThreshold)
{
    const auto input = fourTones ((int) rate);
    MBandRig open;
    // The same input through open bands gives each tone's level without compression, so the
    // differences below show the compressor's effect and not the crossovers'.
    const auto reference = open.run (input);

    for (int band = 0; band < MBandCompressorProcessor::numBands; ++band)
    {
        SCOPED_TRACE (band);
        MBandRig rig;
        rig.squeeze (band);
        const auto out = rig.run (input);

        for (const auto& tone : tones)
        {
            const auto change = toneLevelDb (out[0], tone.frequency) - toneLevelDb (reference[0], tone.frequency);

            if (tone.band == band)
                EXPECT_LT (change, -6.0) << tone.frequency << " Hz";
            else
                EXPECT_NEAR (change, 0.0, 1.5) << tone.frequency << " Hz";   // the bands overlap a little
        }
    }
}

TEST (MBandCompressor, MixBlendsTheUncompressedSumWithoutAClick)
{
    // A 100 Hz cosine, split after a whole number of periods so the mix changes at a peak.
    const auto total = (int) rate / 2, split = 12000;
    // A period is 480 samples, so 12000 samples are 25 whole periods and the second part starts at
    // the peak of 0.5. A sudden change of gain would make its largest jump there.
    std::vector<float> cosine ((size_t) total);
    for (int i = 0; i < total; ++i)
        cosine[(size_t) i] = 0.5f * (float) std::cos (2.0 * juce::MathConstants<double>::pi * 100.0 * i / rate);

    const auto first = replicate (std::vector<float> (cosine.begin(), cosine.begin() + split), 2);
    const auto second = replicate (std::vector<float> (cosine.begin() + split, cosine.end()), 2);

    // Both rigs play the first part before the second, so their splitter filters are in the same
    // state when the mix changes.
    MBandRig open;
    open.run (first);
    const auto uncompressed = open.run (second);

    MBandRig rig;
    rig.squeeze (MBandCompressorProcessor::lo);
    const auto compressed = rig.run (first);
    // Makes sure that the wet signal is at least 6 dB below the dry one. If the two were close,
    // even an abrupt switch would pass the step checks.
    ASSERT_LT (rms (compressed[0], split / 2, split / 2), 0.5 * rms (uncompressed[0], 0, split / 2));

    rig.set (MBandCompressorProcessor::midMixIndex, 0.0f);   // one value for all three entries
    EXPECT_FLOAT_EQ (rig.mb.getParam (MBandCompressorProcessor::loMixIndex)->getNormalisedValue(), 0.0f);
    const auto dry = rig.run (second);

    // The steepest step of the plain cosine is about 0.5 * 2 * pi * 100 / 48000 = 0.0065, so the
    // limit of 1.5 times that is just under 0.01.
    const auto normalStep = largestStep (uncompressed[0], 0, total - split);
    // This step lies across the join of two runs, from the last compressed sample to the first
    // after the change, and so is missed by largestStep on the second run alone.
    EXPECT_LT (std::abs (dry[0][0] - compressed[0].back()), 1.5 * normalStep) << "the change is ramped";
    EXPECT_LT (largestStep (dry[0], 0, 512), 1.5 * normalStep);

    // The first 512 samples hold the ramp; from the second block on only the dry sum may be left.
    for (size_t i = 512; i < dry[0].size(); i += 5)
        ASSERT_NEAR (dry[0][i], uncompressed[0][i], 1.0e-4f) << i;
}

TEST (MBandCompressor, LongHostBlocksAreProcessedInPreparedSlices)
{
    const auto noise = replicate (makeNoise ((int) rate / 4, 3, 0.5f), 2);
    MBandRig small (256);
    small.setBand (MBandCompressorProcessor::mid, thresholdOffset, -30.0f);
    const auto expected = small.run (noise);

    MBandRig large (256);
    large.setBand (MBandCompressorProcessor::mid, thresholdOffset, -30.0f);
    // The processor stays prepared for 256 samples, so each call now brings four times that and
    // must give what four calls would.
    large.block = 1024;   // larger than prepared
    const auto out = large.run (noise);

    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < out[c].size(); ++i)
            ASSERT_NEAR (out[c][i], expected[c][i], 1.0e-6f) << "channel " << c << " sample " << i;
}

TEST (MBandCompressor, SavedStateRestoresEveryBandOnItsOwn)
{
    MBandCompressorProcessor original;
    // Each band gets a value of its own, so bands that were swapped or overwritten each other
    // would show.
    const float thresholds[] = { -30.0f, -20.0f, -10.0f };

    for (int band = 0; band < 3; ++band)
        original.getParam (bandParamIndex (band, thresholdOffset))->setPlainValue (thresholds[band]);

    // Written through the Hi entry and read back below through the Lo entry, since the mix is one
    // shared value.
    original.getParam (MBandCompressorProcessor::hiMixIndex)->setPlainValue (40.0f);

    juce::MemoryBlock chunk;
    original.getStateInformation (chunk);

    MBandCompressorProcessor restored;
    restored.setStateInformation (chunk.getData(), (int) chunk.getSize());
    // The values are read only after the processor has gone idle, so that a restore still in
    // progress is not mistaken for a wrong one.
    ASSERT_TRUE (waitUntilIdle (restored));

    for (int band = 0; band < 3; ++band)
        EXPECT_NEAR (restored.getBandCompressor (band).getParam (CompressorProcessor::thresholdParam)->getPlainValue(),
                     thresholds[band], 1.0e-3f) << band;

    EXPECT_NEAR (restored.getParam (MBandCompressorProcessor::loMixIndex)->getPlainValue(), 40.0f, 1.0e-3f);
}

TEST (MBandCompressor, AudioPathAllocatesNothing)
{
    MBandRig rig;
    rig.setBand (MBandCompressorProcessor::hi, thresholdOffset, -30.0f);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    auto runBlock = [&] (int k) {
        // The sample count runs on across blocks, so the sine has no jump at block edges. The
        // buffer was created outside and is refilled here, so the test itself allocates nothing
        // per block.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (c, i, 0.5f * std::sin (0.3f * (float) (k * 512 + i)));
        rig.mb.processBlock (buffer, midi);
    };

    // Ten blocks run before counting starts, so one-time work on first use is left out, including
    // taking the changed threshold.
    for (int k = 0; k < 10; ++k)
        runBlock (k);

    ScopedAllocationCount allocations;

    for (int k = 10; k < 60; ++k)
        runBlock (k);

    EXPECT_EQ (allocations.count(), 0);
}
