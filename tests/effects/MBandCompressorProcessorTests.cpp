#include <gtest/gtest.h>

#include "CompressorTestRig.h"
#include "FilterMeasurement.h"
#include "effects/MBandCompressorProcessor.h"
#include "support/AllocationCounter.h"
#include "support/TestHelpers.h"

using namespace fervor::test;

namespace
{
constexpr double rate = 48000.0;
constexpr double toneFrequencies[] = { 100.0, 700.0, 6000.0 };   // one tone in each of Lo, Mid, Hi

int bandParamIndex (int band, int offset)
{
    return MBandCompressorProcessor::firstBandIndex + band * MBandCompressorProcessor::paramsPerBand + offset;
}

struct MBandRig
{
    explicit MBandRig (int blockSize = 512) : block (blockSize)
    {
        prepareEffect (mb, playHead, rate, blockSize);

        // Hard knee and no lookahead for every band; thresholds open.
        for (int band = 0; band < MBandCompressorProcessor::numBands; ++band)
        {
            set (bandParamIndex (band, 7), 0.0f);   // Knee
            set (bandParamIndex (band, 4), 0.0f);   // Lookahead
            set (bandParamIndex (band, 0), 0.0f);   // Threshold
        }

        deliver();
        run (Channels (2, std::vector<float> ((size_t) (rate * 0.6))));   // the make-up ramps end
    }

    void set (int index, float plain) { mb.getParam (index)->setPlainValue (plain); }

    /** Lets the host notifications carry the alias changes to the band compressors. */
    static void deliver() { pumpFor (60); }

    Channels run (const Channels& input) { return runInBlocks (mb, input, block); }

    MBandCompressorProcessor mb;
    CompressorPlayHead playHead;
    int block;
};

Channels threeTones (int numSamples)
{
    std::vector<float> s ((size_t) numSamples, 0.0f);

    for (auto f : toneFrequencies)
    {
        const auto tone = makeSine (f, rate, numSamples, 0.25);
        for (size_t i = 0; i < s.size(); ++i)
            s[i] += tone[i];
    }

    return replicate (s, 2);
}

double toneLevelDb (const std::vector<float>& s, double frequency)
{
    const auto start = (int) s.size() / 2;
    const auto length = (int) s.size() - start;
    return toDb (2.0 * std::abs (dftBin (s, frequency, rate, start, length)) / length);
}
} // namespace

TEST (MBandCompressor, ExposesEachBandsControlsUnderItsPrefix)
{
    MBandCompressorProcessor mb;
    ASSERT_EQ (mb.getNumParams(), 27);

    const char* const controls[] = { "Threshold", "Ratio", "Attack", "Release", "Lookahead", "Window", "Gain", "Knee" };
    const int sources[] = { 1, 2, 3, 4, 6, 7, 8, 5 };
    const char* const prefixes[] = { "Lo", "Mid", "Hi" };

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
            EXPECT_EQ (p->getValueObject(), mb.getBandCompressor (band).getParam (sources[o])->getValueObject());
        }

    // Each entry saves under a name of its own, so the bands cannot overwrite each other.
    juce::StringArray ids;
    for (int i = 0; i < mb.getNumParams(); ++i)
        ids.addIfNotAlreadyThere (mb.getParam (i)->getIdentifier().toString());
    EXPECT_EQ (ids.size(), 27);
}

TEST (MBandCompressor, OpenThresholdsGiveTheSplittersSumAndTheEffectIsNotSilent)
{
    MBandRig rig;
    const auto noise = replicate (makeNoise ((int) rate / 2, 7, 0.03f), 2);
    const auto out = rig.run (noise);

    MultiBandEQProcessor reference;
    prepareEffect (reference, rig.playHead, rate, 512);
    const auto expected = runInBlocks (reference, noise, 512);

    EXPECT_GT (rms (out[0], 0, (int) out[0].size()), 0.01);

    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < out[c].size(); i += 7)
            ASSERT_NEAR (out[c][i], expected[c][i], 1.0e-4f) << "channel " << c << " sample " << i;
}

TEST (MBandCompressor, CompressesOnlyTheBandOverItsThreshold)
{
    const auto input = threeTones ((int) rate);
    MBandRig open;
    const auto reference = open.run (input);

    for (int band = 0; band < 3; ++band)
    {
        SCOPED_TRACE (band);
        MBandRig rig;
        rig.set (bandParamIndex (band, 0), -40.0f);
        rig.mb.getParam (bandParamIndex (band, 1))->setNormalisedValue (1.0f, true, 0.0);   // Ratio
        MBandRig::deliver();
        const auto out = rig.run (input);

        for (int tone = 0; tone < 3; ++tone)
        {
            const auto change = toneLevelDb (out[0], toneFrequencies[tone]) - toneLevelDb (reference[0], toneFrequencies[tone]);

            if (tone == band)
                EXPECT_LT (change, -6.0) << "tone " << tone;
            else
                EXPECT_NEAR (change, 0.0, 2.5) << "tone " << tone;   // the bands overlap a little
        }
    }
}

TEST (MBandCompressor, MixBlendsTheUncompressedSumWithoutAClick)
{
    // A 100 Hz cosine, split after a whole number of periods so the mix changes at a peak.
    const auto total = (int) rate / 2, split = 12000;
    std::vector<float> cosine ((size_t) total);
    for (int i = 0; i < total; ++i)
        cosine[(size_t) i] = 0.5f * (float) std::cos (2.0 * juce::MathConstants<double>::pi * 100.0 * i / rate);

    const auto first = replicate (std::vector<float> (cosine.begin(), cosine.begin() + split), 2);
    const auto second = replicate (std::vector<float> (cosine.begin() + split, cosine.end()), 2);

    MBandRig open;
    open.run (first);
    const auto uncompressed = open.run (second);

    MBandRig rig;
    rig.set (bandParamIndex (MBandCompressorProcessor::lo, 0), -40.0f);
    rig.mb.getParam (bandParamIndex (MBandCompressorProcessor::lo, 1))->setNormalisedValue (1.0f, true, 0.0);
    MBandRig::deliver();
    const auto compressed = rig.run (first);
    ASSERT_LT (rms (compressed[0], split / 2, split / 2), 0.5 * rms (uncompressed[0], 0, split / 2));

    rig.set (MBandCompressorProcessor::midMixIndex, 0.0f);   // one value for all three entries
    EXPECT_FLOAT_EQ (rig.mb.getParam (MBandCompressorProcessor::loMixIndex)->getNormalisedValue(), 0.0f);
    const auto dry = rig.run (second);

    const auto normalStep = largestStep (uncompressed[0], 0, total - split);
    EXPECT_LT (std::abs (dry[0][0] - compressed[0].back()), 1.5 * normalStep) << "the change is ramped";
    EXPECT_LT (largestStep (dry[0], 0, 512), 1.5 * normalStep);

    for (size_t i = 512; i < dry[0].size(); i += 5)
        ASSERT_NEAR (dry[0][i], uncompressed[0][i], 1.0e-4f) << i;
}

TEST (MBandCompressor, LongHostBlocksAreProcessedInPreparedSlices)
{
    const auto noise = replicate (makeNoise ((int) rate / 4, 3, 0.5f), 2);
    MBandRig small (256);
    small.set (bandParamIndex (MBandCompressorProcessor::mid, 0), -30.0f);
    MBandRig::deliver();
    const auto expected = small.run (noise);

    MBandRig large (256);
    large.set (bandParamIndex (MBandCompressorProcessor::mid, 0), -30.0f);
    MBandRig::deliver();
    large.block = 1024;   // larger than prepared
    const auto out = large.run (noise);

    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < out[c].size(); ++i)
            ASSERT_NEAR (out[c][i], expected[c][i], 1.0e-6f) << "channel " << c << " sample " << i;
}

TEST (MBandCompressor, SavedStateRestoresEveryBandOnItsOwn)
{
    MBandCompressorProcessor original;
    const float thresholds[] = { -30.0f, -20.0f, -10.0f };

    for (int band = 0; band < 3; ++band)
        original.getParam (bandParamIndex (band, 0))->setPlainValue (thresholds[band]);

    original.getParam (MBandCompressorProcessor::hiMixIndex)->setPlainValue (40.0f);

    juce::MemoryBlock chunk;
    original.getStateInformation (chunk);

    MBandCompressorProcessor restored;
    restored.setStateInformation (chunk.getData(), (int) chunk.getSize());
    ASSERT_TRUE (pumpUntil ([&] { return ! restored.isBusy(); }));
    pumpFor (50);

    for (int band = 0; band < 3; ++band)
        EXPECT_NEAR (restored.getBandCompressor (band).getParam (CompressorProcessor::thresholdParam)->getPlainValue(),
                     thresholds[band], 1.0e-3f) << band;

    EXPECT_NEAR (restored.getParam (MBandCompressorProcessor::loMixIndex)->getPlainValue(), 40.0f, 1.0e-3f);
}

TEST (MBandCompressor, AudioPathAllocatesNothing)
{
    MBandRig rig;
    rig.set (bandParamIndex (MBandCompressorProcessor::hi, 0), -30.0f);
    MBandRig::deliver();

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    auto runBlock = [&] (int k) {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (c, i, 0.5f * std::sin (0.3f * (float) (k * 512 + i)));
        rig.mb.processBlock (buffer, midi);
    };

    for (int k = 0; k < 10; ++k)
        runBlock (k);

    ScopedAllocationCount allocations;

    for (int k = 10; k < 60; ++k)
        runBlock (k);

    EXPECT_EQ (allocations.count(), 0);
}
