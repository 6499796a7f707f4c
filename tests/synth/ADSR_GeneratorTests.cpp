/*
 * Drives an envelope through whole notes and compares the levels it gives off with times and
 * curves worked out by hand. Most tests set parameters, start a note and feed a constant 1 through
 * the envelope, so the output samples are the level curve itself. Segment lengths are then found
 * by searching that curve for a threshold. The fixture puts the play head of the shared data at a
 * known tempo, which only beat-based times depend on. The last two tests stand apart: one builds
 * an envelope on another thread, the other checks the curve table alone.
 */
#include "synth/env/ADSR_Generator.h"
#include "support/dsp/SpectrumTools.h"

#include "core/MySharedData.h"
#include "params/MidiParam.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>
#include <future>
#include <thread>

using synth_test::largestStep;

namespace
{
// 48 samples are one millisecond, so the divisions below are times: sampleRate / 10 is 100 ms, /
// 20 is 50 ms, / 40 is 25 ms.
constexpr int sampleRate = 48000;

/** Shapes a constant 1 with the envelope in blocks and returns the levels sample by sample. */
std::vector<float> shape (ADSR_Generator& env, int numSamples, int blockSize = 480)
{
    // The envelope keeps its position between calls, so a second call carries on where the first
    // stopped. That is how the tests render a held part and then its release.
    std::vector<float> out;
    juce::AudioBuffer<float> block (2, blockSize);

    for (int done = 0; done < numSamples; done += blockSize)
    {
        // The last block is cut to what remains: 4800 samples in blocks of 512 give nine full
        // blocks and one of 192. Without the cut the envelope would run on past numSamples.
        const int n = std::min (blockSize, numSamples - done);
        juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), 2, n);
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (view.getWritePointer (c), 1.0f, n);
        // The envelope scales the buffer in place, so the ones must be written afresh for each
        // block; otherwise the levels of successive blocks would multiply.
        env.applyToBuffer (view);
        // Both channels are shaped, but only the first is returned.
        out.insert (out.end(), view.getReadPointer (0), view.getReadPointer (0) + n);
    }
    return out;
}

double msOf (size_t samples)
{
    // The cast and the 1000.0 keep the division in floating point: 480 samples give exactly 10 ms.
    return (double) samples * 1000.0 / sampleRate;
}

struct EnvelopeTest : public ::testing::Test
{
    void SetUp() override
    {
        shared = getSharedData();
        // MeasuresFollowTheSharedTempo leaves 90 bpm on the shared play head, so each test sets
        // its own starting tempo.
        shared->getPlayHead().setBpm (120.0);
        env.prepare (sampleRate);
    }

    void setTimes (float attackMs, float decayMs, float sustainDb, float releaseMs)
    {
        // No test runs the message loop between this and the note that follows, so the measured
        // curves also show that new values take effect without it.
        env.getAttack().setPlainValue (attackMs);
        env.getDecay().setPlainValue (decayMs);
        env.getSustain().setPlainValue (sustainDb);
        env.getRelease().setPlainValue (releaseMs);
    }

    void setSlopes (float attackPercent, float decayPercent, float releasePercent)
    {
        env.getParameter (ADSR_Generator::attackSlopeParam).setPlainValue (attackPercent);
        env.getParameter (ADSR_Generator::decaySlopeParam).setPlainValue (decayPercent);
        env.getParameter (ADSR_Generator::releaseSlopeParam).setPlainValue (releasePercent);
    }

    // Declared before env, so env is destroyed first, while this reference still keeps the shared
    // data alive.
    std::shared_ptr<MySharedData> shared;
    ADSR_Generator env;
};
} // namespace

//==============================================================================
TEST_F (EnvelopeTest, ParametersStartWithTheirValues)
{
    EXPECT_EQ (env.getAttack().getName (100), "Attack");
    EXPECT_EQ (env.getAttack().getUnits(), "ms");
    EXPECT_FLOAT_EQ (env.getAttack().getPlainValue(), 0.1f);
    EXPECT_FLOAT_EQ (env.getDecay().getPlainValue(), 0.2f);
    EXPECT_FLOAT_EQ (env.getSustain().getPlainValue(), 0.0f);
    EXPECT_EQ (env.getSustain().getUnits(), "dB");
    EXPECT_FLOAT_EQ (env.getRelease().getPlainValue(), 50.0f);
    EXPECT_EQ (env.getParameter (ADSR_Generator::releaseSlopeParam).getName (100), "Release Slope");

    EXPECT_NEAR (env.getAttackTime(), 0.1, 1.0e-6);
    EXPECT_NEAR (env.getDecayTime(), 0.2, 1.0e-6);
    // 0 dB is a gain of 10^(0 / 20) = 1, so by default the decay has no distance to fall.
    EXPECT_DOUBLE_EQ (env.getSustainLevel(), 1.0);
    EXPECT_NEAR (env.getReleaseTime(), 50.0, 1.0e-4);
}

TEST_F (EnvelopeTest, SegmentTimesInMillisecondsForEveryBlockSize)
{
    setTimes (10.0f, 20.0f, -6.0f, 30.0f);
    const double sustain = std::pow (10.0, -6.0 / 20.0);

    for (int blockSize : { 1, 2, 64, 480, 512 })
    {
        // Each block size starts from the same state; the figures must not depend on how the time
        // is divided up.
        env.reset();
        env.noteOn (true);
        const auto held = shape (env, sampleRate / 10, blockSize);   // 100 ms

        // Attack: the level passes 0.995 after 10 ms (linear at slope 0 %).
        const auto attackEnd = (size_t) (std::find_if (held.begin(), held.end(), [] (float v) { return v >= 0.995f; }) - held.begin());
        // A straight line from 0 to 1 over 10 ms crosses 0.995 at 9.95 ms.
        EXPECT_NEAR (msOf (attackEnd), 9.95, 0.1) << "block " << blockSize;

        // Decay: sustain reached 20 ms later.
        const auto sustainStart = (size_t) (std::find_if (held.begin() + (long) attackEnd, held.end(),
                                                          [&] (float v) { return v <= sustain + 1.0e-4; }) - held.begin());
        // The search starts at attackEnd because the first attack samples are below the sustain
        // level too and would match at once.
        EXPECT_NEAR (msOf (sustainStart - attackEnd), 20.0, 0.2) << "block " << blockSize;
        EXPECT_NEAR (held.back(), sustain, 1.0e-6);
        EXPECT_EQ (env.getState(), ADSR_Generator::sustain);

        // Release: from the sustain level the line to 0 over 30 ms has 30 x sustain ms left.
        env.noteOff (true);
        const auto released = shape (env, sampleRate / 10, blockSize);
        const auto silentAt = (size_t) (std::find_if (released.begin(), released.end(), [] (float v) { return v <= 1.0e-6f; }) - released.begin());
        // With sustain at 0.501 this is 15.04 ms: a line from 1 to 0 over 30 ms has that much left
        // when it passes 0.501.
        EXPECT_NEAR (msOf (silentAt), 30.0 * sustain, 0.15) << "block " << blockSize;
        EXPECT_FALSE (env.isActive());
    }
}

TEST_F (EnvelopeTest, MeasuresFollowTheSharedTempo)
{
    // Four beats of 500 ms make 2000 ms, as do three beats of 666.7 ms at 90 bpm. A tempo and beat
    // count of zero give the same result as 120 bpm in four.
    EXPECT_DOUBLE_EQ (ADSR_Generator::measuresToMs (1.0, 120.0, 4), 2000.0);
    EXPECT_DOUBLE_EQ (ADSR_Generator::measuresToMs (1.0, 0.0, 0), 2000.0);
    EXPECT_DOUBLE_EQ (ADSR_Generator::measuresToMs (1.0, 90.0, 3), 2000.0);

    auto& attack = env.getAttack();
    attack.setRangeForMode ((int) ParameterValueObject::RangeMode::beat, juce::NormalisableRange<float> (1.0f / 64.0f, 4.0f));
    attack.setBeatQuantisation (5);
    attack.getValueObject()->setValue (0.25f);   // a quarter of a bar
    // Confirms that the parameter now counts in measures; the expected times below make no sense
    // in milliseconds.
    ASSERT_EQ (attack.getUnits(), "meas");

    for (double bpm : { 120.0, 90.0 })
    {
        shared->getPlayHead().setBpm (bpm);
        env.reset();
        env.noteOn (true);

        int blocks = 0;
        // The block limit is 10 s of envelope time, so an attack that never ends fails the test
        // instead of hanging it.
        while (env.getState() == ADSR_Generator::attack && blocks < 10000)
        {
            env.advance (48);   // 1 ms
            ++blocks;
        }

        // At 90 bpm the same quarter of a bar lasts 666.7 ms.
        const double expected = 0.25 * 4 * 60.0 / bpm * 1000.0;   // 500 ms at 120 bpm
        EXPECT_NEAR (env.getAttackTime(), expected, 1.0e-6) << bpm;
        // One block is 1 ms, so the count reads as milliseconds. The state is looked at only
        // between blocks, hence the tolerance of one.
        EXPECT_NEAR (blocks, expected, 1.0) << bpm;
    }
}

TEST_F (EnvelopeTest, RestartContinuesFromTheCurrentLevel)
{
    setTimes (50.0f, 40.0f, -3.0f, 100.0f);

    for (float slope : { -100.0f, 0.0f, 100.0f })
    {
        setSlopes (slope, slope, slope);
        env.reset();
        env.noteOn (true);
        // 200 ms is well past the 90 ms that attack and decay take together.
        shape (env, sampleRate / 5);            // into sustain
        env.noteOff (true);
        auto tail = shape (env, sampleRate / 40);   // 25 ms into the release
        const float before = tail.back();
        ASSERT_GT (before, 0.05f);
        // Sustain is 0.708 at -3 dB, so a level below 0.7 shows that the release has begun to
        // fall, and one above 0.05 that it is not yet near silence.
        ASSERT_LT (before, 0.7f);

        env.noteOn (false);
        const auto restarted = shape (env, 480);
        // A restart from 0 would be off by more than 0.05, ten times the tolerance.
        EXPECT_NEAR (restarted.front(), before, 0.005f) << "slope " << slope;
        EXPECT_GT (restarted.back(), restarted.front());   // climbing the attack again
        EXPECT_EQ (env.getState(), ADSR_Generator::attack);

        // Joining the two parts puts the step across the restart itself into the measurement.
        tail.insert (tail.end(), restarted.begin(), restarted.end());
        EXPECT_LT (largestStep (tail.data(), (int) tail.size()), 0.01) << "slope " << slope;
    }
}

TEST_F (EnvelopeTest, NoLargeStepsAtExtremeSlopes)
{
    constexpr float segmentMs = 5.0f;
    setTimes (segmentMs, segmentMs, -12.0f, segmentMs);

    for (float slope : { -100.0f, 100.0f })
    {
        setSlopes (slope, slope, slope);
        env.reset();
        env.noteOn (true);
        auto levels = shape (env, sampleRate / 20, 64);
        env.noteOff (true);
        const auto tail = shape (env, sampleRate / 20, 64);
        levels.insert (levels.end(), tail.begin(), tail.end());

        // The steepest point of a full-bend curve has twice the straight line's slope; the segment
        // ends add at most the 0.005 attack threshold.
        const double straightStep = 1.0 / (segmentMs * sampleRate / 1000.0);
        // A 5 ms line has 240 steps of 0.00417, so the limit is about 0.0143.
        EXPECT_LT (largestStep (levels.data(), (int) levels.size()), 2.0 * straightStep + 0.006) << "slope " << slope;
        EXPECT_EQ (levels.back(), 0.0f);
    }
}

TEST_F (EnvelopeTest, SlopesBendTheSegments)
{
    // At -120 dB the sustain counts as silence, so the decay runs the whole way from 1 to 0 and
    // its half-way levels can be listed beside those of the attack.
    setTimes (100.0f, 100.0f, -120.0f, 100.0f);
    struct Case { float slope; double attackHalf; double decayHalf; };

    // Half-way through a segment: straight lines at slope 0; +100 % starts the attack slowly
    // (a quarter at half time) and makes the decay fall fast at first.
    for (auto c : { Case { 0.0f, 0.5, 0.5 }, Case { 100.0f, 0.25, 0.25 }, Case { -100.0f, 0.75, 0.75 } })
    {
        setSlopes (c.slope, c.slope, c.slope);
        env.reset();
        env.noteOn (true);
        const auto levels = shape (env, sampleRate / 5);
        // Index 2399 is the 2400th sample, 50 ms into the 100 ms attack.
        EXPECT_NEAR (levels[(size_t) sampleRate / 20 - 1], c.attackHalf, 0.01) << c.slope;

        const auto peak = (size_t) (std::find_if (levels.begin(), levels.end(), [] (float v) { return v >= 0.995f; }) - levels.begin());
        // The decay is timed from the first sample at or above 0.995, so its half-way point lies
        // 2400 samples after that.
        EXPECT_NEAR (levels[peak + (size_t) sampleRate / 20], c.decayHalf, 0.02) << c.slope;
    }
}

TEST_F (EnvelopeTest, ReleaseFromSilenceEndsAtOnce)
{
    setTimes (10.0f, 10.0f, 0.0f, 200.0f);
    // No note was started, so the level is already 0. The release still reports its full 200 ms,
    // yet the first advance of 1 ms ends it.
    env.noteOff (true);
    EXPECT_NEAR (env.getReleaseTime(), 200.0, 1.0e-3);
    EXPECT_DOUBLE_EQ (env.getSegmentTime(), env.getReleaseTime());
    EXPECT_EQ (env.advance (48), 0.0f);
    EXPECT_EQ (env.getState(), ADSR_Generator::idle);
    EXPECT_FALSE (env.isActive());
}

TEST_F (EnvelopeTest, WithoutDecayTheAttackGoesToSustain)
{
    setTimes (10.0f, 500.0f, -6.0f, 50.0f);
    env.setDecayEnabled (false);

    env.noteOn (true);
    // 960 samples are 20 ms. Had the 500 ms decay run, the level would still be close to 1 here.
    const auto levels = shape (env, 960);
    EXPECT_EQ (env.getState(), ADSR_Generator::sustain);
    EXPECT_NEAR (levels.back(), std::pow (10.0, -6.0 / 20.0), 1.0e-6);

    env.reset();
    env.noteOn (true);
    // The attack ends at sample 480; 479 and then 481 samples test either side of it without
    // relying on rounding at the boundary.
    env.advance (479);
    EXPECT_EQ (env.getState(), ADSR_Generator::attack);
    env.advance (2);   // past 10 ms
    EXPECT_EQ (env.getState(), ADSR_Generator::sustain);
}

TEST_F (EnvelopeTest, SustainInDecibelsOrPercent)
{
    env.getSustain().setPlainValue (-80.0f);
    // Preparing again makes the envelope take up the new sustain value without running the message
    // loop.
    env.prepare (sampleRate);
    EXPECT_NEAR (env.getSustainLevel(), 1.0e-4, 1.0e-9);

    env.setSustainInDb (true);
    EXPECT_EQ (env.getSustain().getFullRangeStart(), -120.0f);
    env.getSustain().setPlainValue (-110.0f);
    env.prepare (sampleRate);
    EXPECT_EQ (env.getSustainLevel(), 0.0);   // -100 dB or less is silence

    env.setSustainInDb (false);
    EXPECT_EQ (env.getSustain().getUnits(), "%");
    env.getSustain().setPlainValue (50.0f);
    env.prepare (sampleRate);
    // Percent is a linear gain: 50 % gives 0.5, where a decibel value would go through a power of
    // ten.
    EXPECT_DOUBLE_EQ (env.getSustainLevel(), 0.5);
}

TEST_F (EnvelopeTest, PrepareWithoutARateChangesNothing)
{
    // A rate of 0 is ignored, and the 48000 from SetUp stays in force.
    env.prepare (0);
    EXPECT_DOUBLE_EQ (env.getSampleRate(), sampleRate);
}

TEST_F (EnvelopeTest, ParameterChangesReachTheEnvelopeThroughChangeMessages)
{
    env.getAttack().setPlainValue (250.0f);
    // Neither prepare nor advance is called here, so only a delivered change message can bring the
    // new time in.
    EXPECT_TRUE (fervor::test::pumpUntil ([&] { return env.getAttackTime() == 250.0; }));
    env.getParameter (ADSR_Generator::attackSlopeParam).setPlainValue (100.0f);
    // advance (0) lets the envelope take up the slope without moving time. Half-way through 250 ms
    // the straight line gives 0.5 and the full bend 0.25, so 0.3 tells them apart.
    EXPECT_TRUE (fervor::test::pumpUntil ([&] { env.advance (0); return env.levelAt (ADSR_Generator::attack, 125.0) < 0.3; }));
}

TEST_F (EnvelopeTest, StateRoundTripRestoresTheFourTimes)
{
    // All four values differ from the defaults, so other can only get them from the tree.
    setTimes (12.0f, 34.0f, -9.0f, 56.0f);
    juce::ValueTree tree ("Env");
    env.saveParams (tree);

    ADSR_Generator other;
    other.prepare (sampleRate);
    other.loadParams (tree);
    EXPECT_FLOAT_EQ (other.getAttack().getPlainValue(), 12.0f);
    EXPECT_FLOAT_EQ (other.getDecay().getPlainValue(), 34.0f);
    EXPECT_FLOAT_EQ (other.getSustain().getPlainValue(), -9.0f);
    EXPECT_NEAR (other.getRelease().getPlainValue(), 56.0f, 1.0e-3f);
    EXPECT_NEAR (other.getDecayTime(), 34.0, 1.0e-3);
    EXPECT_EQ (other.getRelease().getFullRangeEnd(), 6000.0f);
    EXPECT_EQ (other.getRelease().getFullRangeStart(), 1.0f);
}

TEST (EnvelopeThreads, BuiltOffTheMessageThreadWithoutTakingItsLock)
{
    // The message thread (this one) is busy waiting: taking its lock from the builder would hang.
    // (The shared data object is already up, as it is while any processor lives.)
    const auto shared = getSharedData();
    std::unique_ptr<ADSR_Generator> env;
    // The async policy is needed: a deferred task would not start until get(), and then on this
    // very thread.
    auto built = std::async (std::launch::async, [&] { env = std::make_unique<ADSR_Generator>(); });
    ASSERT_EQ (built.wait_for (std::chrono::seconds (10)), std::future_status::ready);
    // Rethrows here whatever the constructor may have thrown on the other thread.
    built.get();

    // Its parameter listeners are registered from a message it posted while it was built.
    ASSERT_TRUE (fervor::test::drainMessageQueue());
    // The drain has to come before the change below, since a value set before the listeners are
    // registered would notify nobody.
    env->prepare (sampleRate);
    env->getDecay().setPlainValue (321.0f);
    EXPECT_TRUE (fervor::test::pumpUntil ([&] { return env->getDecayTime() == 321.0; }));

    // And it can go away on another thread too.
    std::thread ([&] { env.reset(); }).join();
}

TEST (WaveformCacher, CurveRunsToItsEndAndReadsOnePastIt)
{
    MidiParam slope ("Slope", juce::NormalisableRange<float> (0.0f, 1.0f));
    slope.setPlainValue (0.5f);
    BezierCacher curve (slope, false);
    curve.setLength (10.0);
    // One entry per millisecond from 0 to 10 inclusive; a lookup at 9.5 needs both entry 9 and
    // entry 10.
    ASSERT_EQ (curve.getNumEntries(), 11);

    EXPECT_NEAR (curve.lookup (5.0), 0.5f, 1.0e-6f);
    EXPECT_NEAR (curve.lookup (2.5), 0.25f, 1.0e-6f);
    EXPECT_NEAR (curve.lookup (9.5), 0.95f, 1.0e-6f);   // the last millisecond still follows the curve
    EXPECT_EQ (curve.lookup (10.5), 1.0f);               // past the table
    EXPECT_EQ (curve.lookup (50.0), 1.0f);

    // The table never shrinks: a shorter curve reads 1 from its end up to the table's end.
    curve.setLength (4.0);
    EXPECT_EQ (curve.getNumEntries(), 11);
    // Position 2 of 4 is half-way. At 7 the old ten-millisecond line would have read 0.7, so the 1
    // below shows that the old entries are gone.
    EXPECT_NEAR (curve.lookup (2.0), 0.5f, 1.0e-6f);
    EXPECT_EQ (curve.lookup (7.0), 1.0f);

    // A new shape is used at once, never a value cached for the old one.
    slope.setPlainValue (1.0f);
    curve.refreshSlope();
    // The same position was looked up just before with the straight shape, so a kept entry would
    // still read 0.5.
    EXPECT_NEAR (curve.lookup (2.0), quadraticBezier (0.5f, 1.0f), 1.0e-6f);
}
