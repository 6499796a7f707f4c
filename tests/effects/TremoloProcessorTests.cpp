// The tremolo measured by its sound: the gain's swing for each depth (unity at 0 %, never below
// zero), both channels alike, and a phase locked to the song position.

#include "ModulatedEffectRig.h"

#include "effects/TremoloProcessor.h"

#include <gtest/gtest.h>

namespace
{
using namespace fervor::test;
using T = TremoloProcessor;

TEST (Tremolo, TheGainSwingsFromUnityDownByTheDepthAndNeverFlipsPolarity)
{
    struct DepthCase { float depth; float lowest; };
    const DepthCase cases[] = { { 0.0f, 1.0f }, { 8.0f, 0.92f }, { 50.0f, 0.5f }, { 100.0f, 0.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.depth);
        T tremolo;
        tremolo.getParam (T::depthIndex)->setPlainValue (c.depth);
        tremolo.getParam (T::freqIndex)->setPlainValue (0.125f);   // a quarter second at 120 bpm
        EffectRig rig (tremolo, 48000.0, 512, 120.0);

        const auto out = rig.runStereo (std::vector<float> (48000, 0.5f));
        float low = 1.0e9f, high = -1.0e9f;

        // From the second block on (the depth ramps in over the first).
        for (size_t i = 512; i < out[0].size(); ++i)
        {
            ASSERT_EQ (out[0][i], out[1][i]) << i;
            low = std::min (low, out[0][i]);
            high = std::max (high, out[0][i]);
        }

        EXPECT_NEAR (high, 0.5f, 1.0e-3f);
        EXPECT_NEAR (low, 0.5f * c.lowest, 2.0e-3f);
        EXPECT_GE (low, 0.0f);
    }
}

TEST (Tremolo, ATransportStartedLaterInTheSongStartsInTheMatchingPhase)
{
    T fromStart, fromLater;

    for (auto* t : { &fromStart, &fromLater })
    {
        t->getParam (T::depthIndex)->setPlainValue (100.0f);
        t->getParam (T::freqIndex)->setPlainValue (0.375f);   // not a whole number of cycles per bar
    }

    EffectRig a (fromStart, 48000.0, 480, 97.0), b (fromLater, 48000.0, 480, 97.0);
    const int later = 480 * 157;
    b.samplesPlayed = later;

    const auto whole = a.runStereo (std::vector<float> ((size_t) later + 48000, 1.0f));
    const auto part = b.runStereo (std::vector<float> (48000, 1.0f));

    // After the later start's first block (its depth ramps in), the two play the same gain.
    for (size_t i = 480; i < part[0].size(); ++i)
        ASSERT_NEAR (part[0][i], whole[0][(size_t) later + i], 1.0e-3f) << i;
}
} // namespace
