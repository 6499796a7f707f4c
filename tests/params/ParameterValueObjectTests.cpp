/*
 * Checks the rounding rules for beats and pitches, then the value object that applies them. The
 * object keeps separate blocks of range, units and default for its unquantised, beat and pitch
 * modes. Setting a quantisation picks the active block, and the range, unit and default getters
 * then read through it. A changed value goes out to the registered listeners. These are test
 * locals declared after the object and so destroyed before it, which is why a listener has to be
 * off the list before its test ends.
 */
#include "params/ParameterValueObject.h"
#include "params/Quantisers.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{
// Adds its letter to a log that several listeners can share: the log's size counts the notices and
// its letters give their order. The log is held by reference, so it must outlive the listener.
struct RecordingListener : ParameterValueObject::Listener
{
    RecordingListener (std::vector<char>& logIn, char nameIn) : log (logIn), name (nameIn) {}
    void parameterValueObjectChanged (ParameterValueObject&) override { log.push_back (name); }

    std::vector<char>& log;
    char name;
};

struct BeatCase { double value; int index; double expected; };
struct PitchCase { int baseKey; int mask; double semitones; double expected; };
} // namespace

TEST (Quantisers, BeatGridsFollowTheirIndex)
{
    // The index chooses the grid, so one value can land differently: 4.0 becomes 6.0 under index 7
    // but stays 4.0 under index 8. Thirds have no exact double, hence the comparison with a
    // tolerance.
    const BeatCase cases[] = {
        { -0.3, 3, -0.25 },        // straight keeps the sign
        { 0.002, 3, 0.0 },         // below 1/256 counts as nothing
        { 0.375, 2, 0.375 },       // dotted eighth
        { 1.0 / 6.0, 4, 1.0 / 6.0 },
        { 0.3, 10, 1.0 / 3.0 },
        { 3.5, 6, 4.0 },           // halves away from zero
        { 3.5, 9, 4.0 },
        { 7.0, 11, 6.0 },
        { 3.0, 7, 4.0 },
        { 4.0, 7, 6.0 },
        { 3.0, 8, 4.0 },
        { 4.0, 8, 4.0 },
        { 0.3, 5, 1.0 / 3.0 },     // common picks the triplet
        { 0.5, 5, 0.5 },
        { 0.7, 1, 0.7 },           // unknown index leaves the value
        { 2.4, 10, 2.0 },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (quantiseBeat (c.value, c.index), c.expected, 1.0e-9) << c.value << " index " << c.index;
}

TEST (Quantisers, NearestPowerOfTwo)
{
    EXPECT_EQ (nearestPowerOfTwo (0.0), 0.0);
    // 3.0 is equally far from 2 and 4 and goes to the upper one.
    EXPECT_EQ (nearestPowerOfTwo (3.0), 4.0);
    EXPECT_EQ (nearestPowerOfTwo (0.3), 0.25);
    // The sign is dropped: 5 lies nearer to 4 than to 8, and the result is positive.
    EXPECT_EQ (nearestPowerOfTwo (-5.0), 4.0);
}

TEST (Quantisers, PitchMovesUpToTheScale)
{
    // Bit n of the mask allows the note n semitones above the base key. 2741 has bits 0, 2, 4, 5,
    // 7, 9 and 11 set, so 6.5 moves up to 7. 661 has 0, 2, 4, 7 and 9, so 10 finds nothing before
    // 12. With base key 2, the value 3 is degree 1, which is not set; degree 2 is, giving 4.
    const PitchCase cases[] = {
        { 0, 2741, 6.5, 7.0 },
        { 0, 2741, 12.0, 12.0 },
        { 0, 661, 10.0, 12.0 },    // pentatonic wraps into the next octave
        { 2, 2741, 3.0, 4.0 },
        { 2, 2741, 1.0, 1.0 },     // C sharp is degree 11 of the scale on D
        { 0, 1, 6.5, 6.5 },        // mask 1 means off
        { 0, 2741, -1.5, -1.0 },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (quantisePitch (c.baseKey, c.mask, c.semitones), c.expected, 1.0e-9)
            << c.semitones << " key " << c.baseKey << " mask " << c.mask;

    // Far below the base key: no endless octave search, and still a scale note at or above.
    const auto low = quantisePitch (0, 2741, -1.0e12);
    EXPECT_GE (low, -1.0e12);
    // The widest gap in this scale is 2 semitones, so a correct result stays less than 3 above the
    // input.
    EXPECT_LT (low, -1.0e12 + 3.0);
}

TEST (ParameterValueObject, TinyValuesAreZeroAndRepeatsAreSilent)
{
    ParameterValueObject::Ptr v = new ParameterValueObject();
    std::vector<char> log;
    RecordingListener a (log, 'a');
    v->addListener (&a);
    v->addListener (&a);   // registered once only
    v->addListener (nullptr);

    v->setValue (0.5f);
    v->setValue (0.5f);
    // One entry covers two rules: a second registration would have logged twice for the first
    // call, and a notice for the repeated 0.5 would have added more.
    EXPECT_EQ (log.size(), 1u);

    // The stored value becomes exactly 0, which is still a change from 0.5 and therefore gives a
    // notice.
    v->setValue (5.0e-9f);
    EXPECT_EQ (v->getValue(), 0.0f);
    EXPECT_EQ (log.size(), 2u);

    v->setValue (-1.0e-8f);   // still zero: no second notice
    EXPECT_EQ (log.size(), 2u);
    v->removeListener (&a);
}

TEST (ParameterValueObject, ListenersRunLastRegisteredFirst)
{
    ParameterValueObject::Ptr v = new ParameterValueObject();
    std::vector<char> log;
    RecordingListener a (log, 'a'), b (log, 'b');
    v->addListener (&a);
    v->addListener (&b);

    v->setValue (1.0f);
    EXPECT_EQ (log, (std::vector<char> { 'b', 'a' }));

    v->removeListener (&a);
    v->removeListener (&b);
}

TEST (ParameterValueObject, ListenerMayRemoveItselfDuringNotification)
{
    // Leaves the listener list from inside its own callback. Being registered last it runs first,
    // so the list shrinks while the other listener is still waiting for its turn.
    struct SelfRemover : ParameterValueObject::Listener
    {
        void parameterValueObjectChanged (ParameterValueObject& o) override { ++calls; o.removeListener (this); }
        int calls = 0;
    };

    ParameterValueObject::Ptr v = new ParameterValueObject();
    std::vector<char> log;
    RecordingListener a (log, 'a');
    SelfRemover remover;
    v->addListener (&a);
    v->addListener (&remover);

    v->setValue (1.0f);
    v->setValue (2.0f);
    EXPECT_EQ (remover.calls, 1);
    // One entry per value: the removal in the first round did not make the loop skip the remaining
    // listener.
    EXPECT_EQ (log.size(), 2u);
    v->removeListener (&a);
}

TEST (ParameterValueObject, IntegerQuantisationOnlySetsTheFlag)
{
    ParameterValueObject::Ptr v = new ParameterValueObject();
    v->setUnits ("ms");
    v->setBeatQuantisation (3);
    // Index 6 raises the integer flag and leaves the grid index at 3, so the object stays in beat
    // mode with its beat units.
    v->setBeatQuantisation (6);

    EXPECT_TRUE (v->isIntegerOnly());
    EXPECT_EQ (v->getBeatQuantisation(), 3);
    EXPECT_TRUE (v->isBeatMode());
    EXPECT_EQ (v->getUnits(), "meas");
}

TEST (ParameterValueObject, BeatQuantisationSwitchesUnitsAndBack)
{
    ParameterValueObject::Ptr v = new ParameterValueObject();
    v->setUnits ("ms");
    v->setPitchQuantisation (2741);
    EXPECT_EQ (v->getUnits(), "semis");

    // Beat and pitch exclude each other: choosing a beat grid puts the scale mask back to 1, which
    // means off.
    v->setBeatQuantisation (3);
    EXPECT_EQ (v->getUnits(), "meas");
    EXPECT_EQ (v->getPitchScaleMask(), 1);
    // No range was given for beats, yet the block has one once the mode has been entered.
    EXPECT_TRUE (v->getBlock (ParameterValueObject::RangeMode::beat).hasRange);

    // The switch to "meas" also wrote the unquantised block's units, so that is what comes back.
    v->setBeatQuantisation (0);
    EXPECT_FALSE (v->isQuantised());
    EXPECT_EQ (v->getUnits(), "meas");
}

TEST (ParameterValueObject, SwitchingModeClampsIntoTheNewCurrentRange)
{
    ParameterValueObject::Ptr v = new ParameterValueObject();
    // The first argument is the mode's number: 0 unquantised, 1 beat, 2 pitch. The last one sets
    // whether the key is selectable.
    v->setRangeForMode (0, { 0.0f, 1000.0f }, false);
    v->setRangeForMode (1, { 0.25f, 4.0f }, false);
    v->setRangeForMode (2, { -24.0f, 24.0f }, true);
    EXPECT_FALSE (v->isQuantised());   // giving ranges does not change the mode

    v->setValue (500.0f);
    // 500 lies outside the beat range of 0.25 to 4, so entering the mode pulls the value down to
    // 4.
    v->setBeatQuantisation (3);
    EXPECT_EQ (v->getValue(), 4.0f);

    v->setValue (0.1f);
    v->setBeatQuantisation (2);
    EXPECT_EQ (v->getValue(), 0.25f);

    v->setPitchQuantisation (2741);
    EXPECT_TRUE (v->isPitchMode());
    EXPECT_EQ (v->getBeatQuantisation(), 0);
    EXPECT_EQ (v->getFullRange().start, -24.0f);
    EXPECT_TRUE (v->getBlock (ParameterValueObject::RangeMode::pitch).keySelectable);

    // Mask 1 ends pitch mode, and the unquantised range of 0 to 1000 comes back as it was set.
    v->setPitchQuantisation (1);
    EXPECT_FALSE (v->isQuantised());
    EXPECT_EQ (v->getFullRange().end, 1000.0f);
}

TEST (ParameterValueObject, DefaultsLandOnTheirValueThroughTheSkewInTheQuantisationsBlock)
{
    ParameterValueObject::Ptr v = new ParameterValueObject();
    const juce::NormalisableRange<float> skewed { 0.0f, 1000.0f, 0.0f, 0.3f };
    v->setRangeForMode (0, skewed, false);

    // A plain default is stored at its normalised position: the host and a reset both land on it.
    v->setDefaultValue (500.0f, false);
    // With a skew of 0.3, 500 sits at 0.5 to the power 0.3, about 0.812, and not at 0.5.
    EXPECT_FLOAT_EQ (skewed.convertFrom0to1 (v->getDefaultValue()), 500.0f);
    EXPECT_FLOAT_EQ (skewed.convertFrom0to1 (v->getDefaultPosition()), 500.0f);

    // A normalised default is a linear proportion of the full range, which a reset skews.
    v->setDefaultValue (0.25f, true);
    EXPECT_FLOAT_EQ (v->getDefaultValue(), 0.25f);
    // 0.25 of 0 to 1000 is 250, whose skewed position is about 0.66. The default value therefore
    // stays 0.25 while the reset position differs from it.
    EXPECT_FLOAT_EQ (skewed.convertFrom0to1 (v->getDefaultPosition()), 250.0f);

    v->setRangeForMode (1, { 0.0f, 4.0f }, false);
    v->setBeatQuantisation (3);
    EXPECT_FLOAT_EQ (v->getDefaultValue(), 0.0f);   // the beat block has its own default
    v->setDefaultValue (1.0f, false);
    EXPECT_FLOAT_EQ (v->getDefaultValue(), 0.25f);

    v->setBeatQuantisation (0);
    EXPECT_FLOAT_EQ (v->getDefaultValue(), 0.25f);
}

TEST (ParameterValueObject, QuantisePrefersBeatThenPitch)
{
    ParameterValueObject::Ptr v = new ParameterValueObject();
    EXPECT_EQ (v->quantise (0.3f), 0.3f);

    v->setPitchQuantisation (2741);
    v->setBaseKey (2);
    EXPECT_EQ (v->quantise (3.0f), 4.0f);

    // The beat grid takes 0.3 to 0.25; the scale on key 2 would have moved it up to 1.
    v->setBeatQuantisation (3);
    EXPECT_EQ (v->quantise (0.3f), 0.25f);
}

TEST (ParameterValueObject, RangesAddressTheActiveBlock)
{
    ParameterValueObject::Ptr v = new ParameterValueObject();
    v->setFullAndCurrentRange (20.0f, 20000.0f);
    v->setCurrentRange (100.0f, 200.0f);
    // The skew reaches both ranges, so it survives the reset below, which copies the full range's
    // limits back into the current range.
    v->setSkew (0.5f);
    EXPECT_EQ (v->getFullRange().end, 20000.0f);
    EXPECT_EQ (v->getCurrentRange().start, 100.0f);
    EXPECT_EQ (v->getFullRange().skew, 0.5f);

    v->resetCurrentRange();
    EXPECT_EQ (v->getCurrentRange().start, 20.0f);
    EXPECT_EQ (v->getCurrentRange().skew, 0.5f);
}

TEST (ParameterValueObject, GestureFlagChangesOnceAndTellsListeners)
{
    // Counts gesture and enabled notices together; the value callback is left empty so that it
    // cannot add to the count.
    struct FlagListener : ParameterValueObject::Listener
    {
        void parameterValueObjectChanged (ParameterValueObject&) override {}
        void parameterValueObjectGestureChanged (ParameterValueObject&) override { ++calls; }
        void parameterValueObjectEnabledChanged (ParameterValueObject&) override { ++calls; }
        int calls = 0;
    };

    ParameterValueObject::Ptr v = new ParameterValueObject();
    FlagListener l;
    v->addListener (&l);

    EXPECT_TRUE (v->setGesture (true));
    EXPECT_FALSE (v->setGesture (true));
    EXPECT_TRUE (v->isInGesture());
    EXPECT_TRUE (v->setGesture (false));
    v->setEnabled (false);
    v->setEnabled (false);
    EXPECT_FALSE (v->isEnabled());
    // Gesture on, gesture off and disabled make three. The repeated calls change nothing and stay
    // silent.
    EXPECT_EQ (l.calls, 3);
    v->removeListener (&l);
}
