/*
 * Exercises a step sequencer whose steps fire at random with a probability each. The tests set
 * probabilities on a fresh sequence, then count, compare or inspect what shouldFire returns, with
 * firesOutOf repeating the draw on one step. Seeding comes before the draws wherever a count or
 * pattern is judged, so a run gives the same result each time. The state test passes probabilities
 * through a PropertyTree, altering the tree between saving and loading.
 */
#include <gtest/gtest.h>
#include "effects/dsp/ChanceSequence.h"

#include <cmath>

namespace
{
/** Stands in for a state tree: the sequence needs only setProperty and getProperty. */
struct PropertyTree
{
    // The unnamed pointer takes the place of the undo manager in juce::ValueTree::setProperty and
    // is ignored.
    void setProperty (const juce::Identifier& name, const juce::var& value, void*) { properties.set (name, value); }
    // A missing name yields the caller's fallback, which the load of the removed prob4 depends on.
    juce::var getProperty (const juce::Identifier& name, const juce::var& fallback) const { return properties.getWithDefault (name, fallback); }

    juce::NamedValueSet properties;
};

int firesOutOf (ChanceSequence& sequence, int step, int draws)
{
    int fired = 0;
    for (int i = 0; i < draws; ++i)
        fired += sequence.shouldFire (step) ? 1 : 0;
    return fired;
}
} // namespace

TEST (ChanceSequence, StartsSilentWithNoFiredStep)
{
    ChanceSequence sequence;

    for (int step = 0; step < ChanceSequence::numSteps; ++step)
    {
        EXPECT_EQ (sequence.getProbability (step), 0.0f);
        EXPECT_FALSE (sequence.shouldFire (step));
    }

    EXPECT_EQ (sequence.getLastFiredStep(), -1);
}

// Each probability fires at its rate: 0 never, 1 always, the others within five standard
// deviations of the binomial count. Steps outside the sequence never fire.
TEST (ChanceSequence, FiresAtItsProbability)
{
    const int draws = 20000;
    ChanceSequence sequence;
    sequence.setSeed (42);

    for (const float p : { 0.0f, 0.1f, 0.25f, 0.5f, 0.9f, 1.0f })
    {
        sequence.setProbability (3, p);
        const int fired = firesOutOf (sequence, 3, draws);
        // At p = 0.5 this is 5 * sqrt (5000), about 354 either side of 10000; at p = 0 or 1 it is
        // 0.
        const double spread = 5.0 * std::sqrt (draws * p * (1.0 - p));

        EXPECT_NEAR (fired, draws * p, spread) << "probability " << p;

        if (p == 0.0f || p == 1.0f)
        {
            EXPECT_EQ (fired, draws * p) << "probability " << p;
        }
    }

    for (const int step : { -1, 16, 1000 })
    {
        // The write must be dropped, not clamped or wrapped onto a real step, so the value reads
        // back as 0.
        sequence.setProbability (step, 1.0f);
        EXPECT_EQ (sequence.getProbability (step), 0.0f);
        EXPECT_FALSE (sequence.shouldFire (step));
    }
}

TEST (ChanceSequence, TheSameSeedDrawsTheSameSequence)
{
    ChanceSequence a, b;
    a.setProbability (7, 0.5f);
    b.setProbability (7, 0.5f);
    a.setSeed (1234);
    b.setSeed (1234);

    juce::String patternA, patternB;
    for (int i = 0; i < 200; ++i)
    {
        patternA << (a.shouldFire (7) ? "x" : ".");
        patternB << (b.shouldFire (7) ? "x" : ".");
    }

    EXPECT_EQ (patternA, patternB);
    // Two patterns of nothing but hits or nothing but misses would match whatever the seeds, so
    // both outcomes must occur.
    EXPECT_TRUE (patternA.contains ("x") && patternA.contains ("."));
}

TEST (ChanceSequence, RemembersTheLastStepThatFired)
{
    ChanceSequence sequence;
    sequence.setProbability (5, 1.0f);

    EXPECT_TRUE (sequence.shouldFire (5));
    EXPECT_EQ (sequence.getLastFiredStep(), 5);

    // Step 6 was given no probability and is still at 0, so this draw cannot fire.
    EXPECT_FALSE (sequence.shouldFire (6));   // a draw that does not fire leaves it
    EXPECT_EQ (sequence.getLastFiredStep(), 5);

    sequence.clearLastFiredStep();
    EXPECT_EQ (sequence.getLastFiredStep(), -1);
}

TEST (ChanceSequence, ProbabilitiesAreKeptWithinZeroToOne)
{
    ChanceSequence sequence;

    // NaN compares false with both limits, so it needs its own outcome: 0, a step that stays
    // silent.
    const std::pair<float, float> cases[] = { { 0.3f, 0.3f }, { -0.5f, 0.0f }, { 1.5f, 1.0f },
                                              { std::numeric_limits<float>::quiet_NaN(), 0.0f },
                                              { std::numeric_limits<float>::infinity(), 1.0f } };
    for (const auto& [given, kept] : cases)
    {
        sequence.setProbability (0, given);
        EXPECT_EQ (sequence.getProbability (0), kept) << given;
    }
}

TEST (ChanceSequence, SavesAndLoadsEveryProbabilityUnderProbAndItsStepNumber)
{
    ChanceSequence saved;
    // Sixteen distinct values from 0 to exactly 1, so a swapped or shifted step shows up; step 3
    // gets 3 / 15 = 0.2.
    for (int step = 0; step < ChanceSequence::numSteps; ++step)
        saved.setProbability (step, (float) step / 15.0f);

    PropertyTree tree;
    saved.saveState (tree);

    // Step 0 has probability 0 and is still counted, so zeros are written too.
    EXPECT_EQ (tree.properties.size(), ChanceSequence::numSteps);
    EXPECT_DOUBLE_EQ ((double) tree.getProperty ("prob15", {}), 1.0);
    EXPECT_NEAR ((double) tree.getProperty ("prob3", {}), 0.2, 1.0e-6);

    tree.properties.remove ("prob4");         // a missing step loads as 0
    tree.setProperty ("prob5", 7.0, nullptr); // an out-of-range value is limited

    ChanceSequence loaded;
    // Starting from 0.9 shows that a missing property resets the step instead of leaving its old
    // value.
    loaded.setProbability (4, 0.9f);
    loaded.loadState (tree);

    for (int step = 0; step < ChanceSequence::numSteps; ++step)
    {
        const float expected = step == 4 ? 0.0f : step == 5 ? 1.0f : saved.getProbability (step);
        EXPECT_FLOAT_EQ (loaded.getProbability (step), expected) << "step " << step;
    }
}
