// The reverb: its reverberation arrives exactly "PreDelay" later, "Freeze" holds the tail's
// energy, the decay does not depend on the rate, the embedded filter travels in the state, and a
// broken block restarts it from silence.

#include "ModulatedEffectRig.h"
#include "support/ProcessorWaits.h"

#include "effects/EffectParameters.h"
#include "effects/ReverbProcessor.h"

#include <gtest/gtest.h>

namespace
{
using namespace fervor::test;

/** The reverberated part of a channel: output - 0.66 x input. */
std::vector<float> wetPart (const std::vector<float>& in, const std::vector<float>& out)
{
    std::vector<float> wet (in.size());

    for (size_t i = 0; i < in.size(); ++i)
        wet[i] = out[i] - ReverbProcessor::dryGain * in[i];

    return wet;
}

std::vector<float> renderWet (float preDelayMs, double sampleRate, const std::vector<float>& in)
{
    ReverbProcessor reverb;
    reverb.getParam (ReverbProcessor::preDelayIndex)->setPlainValue (preDelayMs);
    EffectRig rig (reverb, sampleRate);
    return wetPart (in, rig.runStereo (in)[0]);
}

TEST (Reverb, TheReverberationArrivesExactlyThePreDelayLater)
{
    struct Case { double rate; float ms; int samples; };
    const Case cases[] = { { 48000.0, 15.0f, 720 }, { 48000.0, 50.0f, 2400 }, { 44100.0, 200.0f, 8820 }, { 96000.0, 40.0f, 3840 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.rate) + " Hz, " + std::to_string (c.ms) + " ms");
        const auto in = whiteNoise ((int) (0.3 * c.rate), 21);
        auto padded = in;
        padded.resize ((size_t) (1.0 * c.rate), 0.0f);

        const auto direct = renderWet (0.0f, c.rate, padded);
        const auto delayed = renderWet (c.ms, c.rate, padded);

        EXPECT_EQ (bestLag (direct, delayed, c.samples, 4096, c.samples + 200), c.samples);

        // Shifted back, the two reverberations are one and the same.
        double worst = 0.0;
        for (size_t i = 0; i + (size_t) c.samples < padded.size(); ++i)
            worst = std::max (worst, (double) std::abs (delayed[i + (size_t) c.samples] - direct[i]));

        EXPECT_LT (worst, 1.0e-6);
    }
}

TEST (Reverb, FreezeHoldsTheTailAndReleasingItLetsItDecay)
{
    const auto tailLevels = [] (bool frozen)
    {
        ReverbProcessor reverb;
        reverb.filter.enabledParam.setPlainValue (0.0f);
        EffectRig rig (reverb, 48000.0);

        // Half a second of noise, then silence; "Freeze" goes on as the noise stops.
        auto in = whiteNoise (rig.samples (0.5), 22);
        rig.runStereo (in);
        reverb.getParam (ReverbProcessor::freezeIndex)->setPlainValue (frozen ? 1.0f : 0.0f);
        const auto out = rig.runStereo (std::vector<float> ((size_t) rig.samples (2.5), 0.0f))[0];

        return std::pair { rmsOf (out, rig.samples (0.5), rig.samples (0.25)), rmsOf (out, rig.samples (2.25), rig.samples (0.25)) };
    };

    const auto [frozenEarly, frozenLate] = tailLevels (true);
    const auto [freeEarly, freeLate] = tailLevels (false);

    EXPECT_GT (frozenEarly, 0.01);
    EXPECT_NEAR (gainToDecibels (frozenLate / frozenEarly), 0.0, 1.0);
    EXPECT_LT (gainToDecibels (freeLate / freeEarly), -20.0);
}

TEST (Reverb, TheDecayIsTheSameAtEveryRate)
{
    // The time the tail takes to fall by 20 dB, in seconds, at three rates.
    const auto fallTime = [] (double sampleRate)
    {
        ReverbProcessor reverb;
        reverb.filter.enabledParam.setPlainValue (0.0f);
        EffectRig rig (reverb, sampleRate);
        auto in = whiteNoise (rig.samples (0.2), 23);
        in.resize ((size_t) rig.samples (3.0), 0.0f);
        const auto wet = wetPart (in, rig.runStereo (in)[0]);

        const int window = rig.samples (0.02);
        const double start = rmsOf (wet, rig.samples (0.25), window);

        for (int i = rig.samples (0.25); i + window < (int) wet.size(); i += window)
            if (rmsOf (wet, i, window) < start * 0.1)
                return (i - rig.samples (0.25)) / sampleRate;

        return 1.0e9;
    };

    const auto reference = fallTime (44100.0);
    EXPECT_GT (reference, 0.1);

    for (const double sampleRate : { 48000.0, 96000.0 })
        EXPECT_NEAR (fallTime (sampleRate), reference, 0.1 * reference) << sampleRate;
}

TEST (Reverb, StartsOffAndKeepsItsFilterInItsState)
{
    ReverbProcessor reverb;
    EXPECT_FALSE (isSwitchOn (reverb.enabledParam));

    reverb.filter.setFilterType (AutoFilterProcessor::highPass);
    reverb.filter.getParam (AutoFilterProcessor::freqIndex)->setPlainValue (350.0f);
    reverb.getParam (ReverbProcessor::sizeIndex)->setPlainValue (80.0f);

    juce::MemoryBlock chunk;
    reverb.getStateInformation (chunk);

    ReverbProcessor restored;
    restored.setStateInformation (chunk.getData(), (int) chunk.getSize());
    ASSERT_TRUE (waitUntilIdle (restored));
    ASSERT_TRUE (waitUntilIdle (restored.filter));

    EXPECT_EQ (restored.filter.getFilterType(), AutoFilterProcessor::highPass);
    EXPECT_NEAR (restored.filter.getParam (AutoFilterProcessor::freqIndex)->getPlainValue(), 350.0f, 0.01f);
    EXPECT_NEAR (restored.getParam (ReverbProcessor::sizeIndex)->getPlainValue(), 80.0f, 0.01f);
}

TEST (Reverb, ABrokenBlockIsSilencedAndTheReverbStartsAgainFromSilence)
{
    ReverbProcessor reverb;
    EffectRig rig (reverb, 48000.0);
    rig.runStereo (whiteNoise (rig.samples (0.5), 24));

    // In a slot nothing guards the input: a not-a-number sample reaches the reverb.
    auto broken = whiteNoise (512, 25);
    broken[100] = std::numeric_limits<float>::quiet_NaN();
    const auto out = rig.runStereo (broken);

    for (const auto& channel : out)
        for (auto v : channel)
            ASSERT_EQ (v, 0.0f);

    // What follows is the reverberation of the new input alone: finite, and silent for silence.
    const auto after = rig.runStereo (std::vector<float> ((size_t) rig.samples (0.3), 0.0f));

    for (const auto& channel : after)
        for (auto v : channel)
            ASSERT_EQ (v, 0.0f);

    const auto again = rig.runStereo (whiteNoise (rig.samples (0.3), 26));
    EXPECT_GT (rmsOf (again[0], 0, (int) again[0].size()), 0.01);
}
} // namespace
