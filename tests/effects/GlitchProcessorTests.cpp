// The glitch machine: silent steps leave the input as it is; a step that fires replays its
// fragment of the captured bar as often as "Repeats" says, each pass "Decay" dB quieter, reversed
// or pitched when those chances say so; its probabilities, filter and repeat pan travel in its
// state.

#include "ModulatedEffectRig.h"
#include "support/ProcessorWaits.h"

#include "effects/GlitchProcessor.h"

#include <gtest/gtest.h>

namespace
{
using namespace fervor::test;

constexpr double rate = 44100.0;
constexpr int barLength = 88200;             // 120 bpm, 4/4
constexpr int firstBoundary = 5512;          // the last sample of step 0
constexpr int fragment = barLength / 64;     // "Length" 1/64 bar

/** A glitch machine whose step 0 always fires, replaying 1/64 bar at unit rate, unfiltered and
    with the input all but muted. */
std::unique_ptr<GlitchProcessor> makeGlitch (int repeats, float decayDb)
{
    auto glitch = std::make_unique<GlitchProcessor>();
    glitch->sequence.setProbability (0, 1.0f);
    glitch->filter.enabledParam.setPlainValue (0.0f);
    glitch->getParam (GlitchProcessor::lengthIndex)->setPlainValue (1.0f / 64.0f);
    glitch->getParam (GlitchProcessor::repeatsIndex)->setPlainValue ((float) repeats);
    glitch->getParam (GlitchProcessor::decayIndex)->setPlainValue (decayDb);
    glitch->getParam (GlitchProcessor::pitchRampIndex)->setPlainValue (0.0f);
    glitch->getParam (GlitchProcessor::dryIndex)->setPlainValue (-80.0f);
    return glitch;
}

/** Noise for step 0 of the bar, silence after it. */
std::vector<float> stepZeroNoise()
{
    auto in = whiteNoise (firstBoundary, 41);
    in.resize ((size_t) (4 * firstBoundary), 0.0f);
    return in;
}

/** The gain that best maps the reference onto the output over a span, and the worst error left. */
std::pair<double, double> fitGain (const std::vector<float>& out, int outStart, const std::function<float (int)>& reference, int length)
{
    double ab = 0.0, bb = 0.0;

    for (int j = 0; j < length; ++j)
    {
        ab += (double) out[(size_t) (outStart + j)] * reference (j);
        bb += (double) reference (j) * reference (j);
    }

    const double gain = ab / bb;
    double worst = 0.0;

    for (int j = 0; j < length; ++j)
        worst = std::max (worst, std::abs (out[(size_t) (outStart + j)] - gain * reference (j)));

    return { gain, worst };
}

//==============================================================================
TEST (Glitch, WithEveryProbabilityAtZeroTheOutputIsTheInput)
{
    GlitchProcessor glitch;
    EffectRig rig (glitch, rate);
    const auto left = whiteNoise (2 * barLength, 42), right = whiteNoise (2 * barLength, 43);
    const auto out = rig.run ({ left, right });

    // The dry gain fades in from silence over the first block only.
    for (size_t i = 512; i < left.size(); ++i)
    {
        ASSERT_EQ (out[0][i], left[i]) << i;
        ASSERT_EQ (out[1][i], right[i]) << i;
    }

    EXPECT_FALSE (glitch.isGlitchActive());
}

TEST (Glitch, RepeatsReplayTheStepsFragmentEachPassQuieterByTheDecay)
{
    struct Case { int repeats; float decay; };
    const Case cases[] = { { 8, 3.0f }, { 4, 0.2f }, { 1, 1.0f } };
    const auto in = stepZeroNoise();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.repeats) + " repeats, " + std::to_string (c.decay) + " dB");
        auto glitch = makeGlitch (c.repeats, c.decay);
        EffectRig rig (*glitch, rate);
        const auto out = rig.runStereo (in)[0];

        double firstGain = 0.0;

        for (int pass = 0; pass < c.repeats; ++pass)
        {
            const auto [gain, worst] = fitGain (out, firstBoundary + pass * fragment, [&] (int j) { return in[(size_t) j]; }, fragment);

            if (pass == 0)
                firstGain = gain;

            EXPECT_NEAR (gainToDecibels (gain / firstGain), -c.decay * pass, 0.01) << "pass " << pass;
            EXPECT_LT (worst, 1.0e-4) << "pass " << pass;
        }

        EXPECT_GT (firstGain, 0.5);

        // After the last pass the repeats are over.
        const int end = firstBoundary + c.repeats * fragment;
        EXPECT_LT (rmsOf (out, end + 1, 2000), 1.0e-6);
    }
}

TEST (Glitch, ReverseAndPitchChancesTurnOrSpeedUpThePass)
{
    const auto in = stepZeroNoise();

    struct Case
    {
        const char* what;
        float reverse, pitch;
        std::function<float (int)> reference;   // the input sample heard at output sample j
    };

    const Case cases[] = {
        { "reversed", 100.0f, 0.0f, [&] (int j) { return in[(size_t) (fragment - j)]; } },
        { "an octave up", 0.0f, 100.0f, [&] (int j) { return in[(size_t) (2 * j)]; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto glitch = makeGlitch (2, 0.0f);
        glitch->getParam (GlitchProcessor::reverseChanceIndex)->setPlainValue (c.reverse);
        glitch->getParam (GlitchProcessor::pitchChanceIndex)->setPlainValue (c.pitch);
        glitch->getParam (GlitchProcessor::pitchShiftIndex)->setPlainValue (12.0f);
        EffectRig rig (*glitch, rate);
        const auto out = rig.runStereo (in)[0];

        for (int pass = 0; pass < 2; ++pass)
        {
            const auto [gain, worst] = fitGain (out, firstBoundary + pass * fragment, c.reference, fragment);
            EXPECT_GT (gain, 0.5) << "pass " << pass;
            EXPECT_LT (worst, 1.0e-4) << "pass " << pass;
        }
    }
}

TEST (Glitch, ItsStateKeepsTheProbabilitiesTheFilterAndTheRepeatPan)
{
    GlitchProcessor glitch;
    glitch.sequence.setProbability (3, 0.25f);
    glitch.sequence.setProbability (15, 1.0f);
    glitch.filter.setFilterType (AutoFilterProcessor::lowPass);
    glitch.getParam (GlitchProcessor::panIndex)->setPlainValue (-60.0f);
    glitch.audioNode.getPanParam().setPlainValue (40.0f);
    glitch.getParam (GlitchProcessor::repeatsIndex)->setPlainValue (3.0f);

    juce::MemoryBlock chunk;
    glitch.getStateInformation (chunk);

    GlitchProcessor restored;
    restored.sequence.setProbability (7, 0.5f);   // not in the saved state: loads as 0
    restored.setStateInformation (chunk.getData(), (int) chunk.getSize());
    ASSERT_TRUE (waitUntilIdle (restored) && waitUntilIdle (restored.filter));

    for (int step = 0; step < ChanceSequence::numSteps; ++step)
        EXPECT_EQ (restored.sequence.getProbability (step), glitch.sequence.getProbability (step)) << step;

    EXPECT_EQ (restored.filter.getFilterType(), AutoFilterProcessor::lowPass);
    EXPECT_FLOAT_EQ (restored.getParam (GlitchProcessor::panIndex)->getPlainValue(), -60.0f);
    EXPECT_FLOAT_EQ (restored.audioNode.getPanParam().getPlainValue(), 40.0f);
    EXPECT_FLOAT_EQ (restored.getParam (GlitchProcessor::repeatsIndex)->getPlainValue(), 3.0f);

    auto tree = juce::ValueTree::readFromData (chunk.getData(), chunk.getSize());
    EXPECT_DOUBLE_EQ ((double) tree.getProperty ("prob15"), 1.0);
    EXPECT_TRUE (tree.getChildWithName ("AutoFilter").isValid());
}

TEST (Glitch, ANewGlitchLastsAsLongAsItsRepeats)
{
    auto glitch = makeGlitch (8, 3.0f);
    EXPECT_EQ (glitch->getName(), "Glitch Machine");
    EffectRig rig (*glitch, rate);
    rig.runStereo (std::vector<float> ((size_t) firstBoundary + 100, 0.0f));

    ASSERT_TRUE (glitch->isGlitchActive());
    EXPECT_NEAR (glitch->getTailLengthSeconds(), 8.0 * fragment / rate, 1.0e-3);
}
} // namespace
