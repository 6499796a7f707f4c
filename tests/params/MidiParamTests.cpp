/*
 * Follows a MidiParam's value along the ways it can change: from code, from the host, from MIDI
 * and from modulation. Aliases share one value object with their source, so a write through one
 * shows in the others, while the host is told separately for each parameter. Reports to the host
 * are delivered later on the message thread, which is why these tests pump the queue before they
 * count events. Modulation keeps a base value and adds an offset that moves as advanceModulation
 * counts samples. The gesture mode and the shared sample rate outlive a single test, so guards and
 * fixtures set them back.
 */
#include "ParamTestHelpers.h"
#include "support/ProcessorWaits.h"

#include "core/MySharedData.h"
#include "params/MidiParam.h"
#include "support/ScopedHook.h"

#include <gtest/gtest.h>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <thread>

using fervor::test::HostProcessor;
using fervor::test::HostRecorder;
using Event = HostRecorder::Event;

namespace
{
// The gesture mode is static and applies to the whole process. A destructor resets it even when a
// failed ASSERT leaves the test early. It sets true and does not bring back the mode it found.
struct GestureModeGuard
{
    ~GestureModeGuard()
    {
        MidiParam::setDirectHostGestures (true);
    }
};
} // namespace

TEST (MidiParam, NameGivesIdentifierHostIdAndDisplayName)
{
    MidiParam p ("V1 Volume", { 0.0f, 1.0f });
    // The identifier drops the space, while the host's parameter ID keeps the name as given.
    EXPECT_EQ (p.getIdentifier().toString(), "V1Volume");
    EXPECT_EQ (p.getParameterID(), "V1 Volume");
    EXPECT_EQ (p.getName (100), "V1 Volume");
    EXPECT_EQ (p.getVersionHint(), 827);
}

TEST (MidiParam, AliasSharesIdentityAndValueAndBothTellTheHost)
{
    HostProcessor host;
    auto* source = host.add (new MidiParam ("Filter Freq", { 20.0f, 20000.0f }));
    // Copying makes an alias and not an independent parameter: both point to the same value
    // object.
    auto* alias = host.add (new MidiParam (*source));
    auto* renamed = host.add (new MidiParam ("Cutoff", *source));
    HostRecorder recorder (host);

    EXPECT_EQ (alias->getIdentifier(), source->getIdentifier());
    EXPECT_EQ (alias->getName (100), "Filter Freq");
    EXPECT_EQ (alias->getValueObject(), source->getValueObject());
    EXPECT_EQ (renamed->getParameterID(), "Cutoff");
    EXPECT_EQ (renamed->getName (100), "Filter Freq");   // linking takes the source's name

    alias->setNormalisedValue (0.5f, true, 0.0);
    // 20 + 0.5 * 19980 = 10010, read from the source although the alias was written.
    EXPECT_FLOAT_EQ (source->getPlainValue(), 10010.0f);
    EXPECT_FLOAT_EQ (renamed->getValue(), 0.5f);

    fervor::test::pumpUntil ([&] { return recorder.count (Event::valueChange) >= 3; }, 2000);
    EXPECT_GE (recorder.count (Event::valueChange, source->getParameterIndex()), 1);
    EXPECT_GE (recorder.count (Event::valueChange, alias->getParameterIndex()), 1);
    EXPECT_GE (recorder.count (Event::valueChange, renamed->getParameterIndex()), 1);
}

TEST (MidiParam, HostValueReachesTheValueObjectAndOnlyItsAliasesReportIt)
{
    HostProcessor host;
    auto* p = host.add (new MidiParam ("Drive", { 0.0f, 10.0f }));
    auto* alias = host.add (new MidiParam ("Drive Alias", *p));
    HostRecorder recorder (host);

    // 0.3 of the range 0 to 10 is 3.
    p->setValue (0.3f);
    EXPECT_FLOAT_EQ (p->getPlainValue(), 3.0f);
    p->setValue (0.3f);   // the same value: nothing

    // The alias is another host parameter that moved: the host hears of it once. The host's own
    // write is not sent back to it as an edit (it would arrive late, e.g. after a state load).
    fervor::test::pumpUntil ([&] { return recorder.count (Event::valueChange) >= 1; }, 2000);
    // The wait above ends at the first report. Delivering the rest and draining the queue gives a
    // late or doubled report the chance to show up before the counts are checked.
    fervor::test::deliverParameterNotifications();
    ASSERT_TRUE (fervor::test::drainMessageQueue());
    EXPECT_EQ (recorder.count (Event::valueChange, p->getParameterIndex()), 0);
    ASSERT_EQ (recorder.count (Event::valueChange, alias->getParameterIndex()), 1);
    EXPECT_FLOAT_EQ (recorder.last (Event::valueChange)->value, 0.3f);
}

TEST (MidiParam, InvertedParameterStoresTheMirroredValue)
{
    MidiParam p ("Depth", { 0.0f, 1.0f });
    p.setInverted (true);
    p.setNormalisedValue (0.2f, false, 0.0);

    // Setting and reading back are not symmetrical here: setNormalisedValue and getValue use the
    // host's direction (0.2), while the plain value and getNormalisedValue show the stored,
    // mirrored one (1 - 0.2 = 0.8).
    EXPECT_FLOAT_EQ (p.getPlainValue(), 0.8f);
    EXPECT_FLOAT_EQ (p.getValue(), 0.2f);
    EXPECT_FLOAT_EQ (p.getNormalisedValue(), 0.8f);
    EXPECT_TRUE (p.isOrientationInverted());
}

TEST (MidiParam, ValuePathPerRangeMode)
{
    struct Case
    {
        const char* what;
        // 0 for beatQ and 1 for pitchMask mean that the row leaves that quantisation alone.
        int beatQ, pitchMask;
        bool integerOnly;
        float normalised, expectedPlain;
    };

    // Integers are cut off and not rounded: 5.7 becomes 5. The dotted row works out as 1/64 + 0.2
    // * (4 - 1/64) = 0.8125 and snaps to 0.75. Mask 2741 has bits 0, 2, 4, 5, 7, 9 and 11 set;
    // semitone 3 is not among them, so 3.36 goes to 4, which is nearer than 2.
    const Case cases[] = {
        { "unquantised", 0, 1, false, 0.25f, 2.5f },
        { "integer only", 0, 1, true, 0.57f, 5.0f },
        { "beat straight", 3, 1, false, 0.3f, 1.0f },      // 1/64..4 in measures: 1.2 snaps to 1
        { "beat dotted", 2, 1, false, 0.2f, 0.75f },
        { "pitch major", 0, 2741, false, 0.57f, 4.0f },    // -24..24 semitones: 3.36 goes up to E
    };

    for (const auto& c : cases)
    {
        MidiParam p ("Param", { 0.0f, 10.0f });
        // Both extra ranges are set for each row, including those that use neither. Which range
        // applies depends on the quantisation chosen below.
        p.setRangeForMode (1, { 1.0f / 64.0f, 4.0f });
        p.setRangeForMode (2, { -24.0f, 24.0f });

        if (c.beatQ != 0)       p.setBeatQuantisation (c.beatQ);
        if (c.pitchMask != 1)   p.setPitchQuantisation (c.pitchMask);
        // Done last, and it leaves the parameter on its own range of 0 to 10, as the expected 5
        // shows.
        if (c.integerOnly)      p.setBeatQuantisation (6);

        p.setNormalisedValue (c.normalised, false, 0.0);
        EXPECT_NEAR (p.getPlainValue(), c.expectedPlain, 1.0e-5f) << c.what;
        // The host must see the snapped value and not the one it asked for: in the integer row
        // 0.57 goes in and 0.5 comes back.
        EXPECT_NEAR (p.getValue(), p.getNormalisableRange().convertTo0to1 (c.expectedPlain), 1.0e-5f) << c.what;
    }
}

TEST (MidiParam, PlainValuesAndTextRoundTrip)
{
    MidiParam p ("Freq", { 20.0f, 20000.0f });
    // Text for a given value comes without decimals here, whereas getCurrentValueAsText() below
    // shows two.
    EXPECT_EQ (p.getText (0.5f, 10), "10010");
    EXPECT_FLOAT_EQ (p.getValueForText ("10010"), 0.5f);

    p.setPlainValue (5000.0f);
    EXPECT_FLOAT_EQ (p.getPlainValue(), 5000.0f);
    EXPECT_EQ (p.getCurrentValueAsText(), "5000.00");

    p.setSkewForCentre (1000.0f);
    // The skew bends the mapping so that the middle of the control gives 1000 instead of 10010.
    EXPECT_NEAR (p.getNormalisableRange().convertFrom0to1 (0.5f), 1000.0f, 0.5f);
    // applySkew and removeSkew have to undo each other, or a value would drift with each trip
    // through both.
    EXPECT_NEAR (p.removeSkew (p.applySkew (0.3f)), 0.3f, 1.0e-6f);
}

TEST (MidiParam, SetRangeReplacesAFreshFullRangeOrWidensIt)
{
    MidiParam fresh ("A", { 0.0f, 1.0f });
    fresh.setRange (20.0f, 20000.0f);
    EXPECT_EQ (fresh.getFullRangeStart(), 20.0f);
    EXPECT_EQ (fresh.getFullRangeEnd(), 20000.0f);
    EXPECT_EQ (fresh.getPlainValue(), 20.0f);   // the value is clamped into the new range

    MidiParam wide ("B", { 0.0f, 10.0f });
    // -5 lies outside 0 to 10, so the new range replaces the full range as a whole. Its end
    // therefore drops from 10 to 5 instead of staying at the wider limit.
    wide.setRange (-5.0f, 5.0f);
    EXPECT_EQ (wide.getFullRangeStart(), -5.0f);
    EXPECT_EQ (wide.getFullRangeEnd(), 5.0f);

    MidiParam narrow ("C", { 0.0f, 10.0f });
    narrow.setPlainValue (9.0f);
    // This range fits inside the full one, so the full range stays at 10 and just the current
    // range shrinks. The value 9 is pulled down to 6.
    narrow.setRange (2.0f, 6.0f);
    EXPECT_EQ (narrow.getFullRangeEnd(), 10.0f);
    EXPECT_EQ (narrow.getCurrentRangeEnd(), 6.0f);
    EXPECT_EQ (narrow.getPlainValue(), 6.0f);
    narrow.setNormalisedValue (1.0f, false, 0.0);
    EXPECT_EQ (narrow.getPlainValue(), 6.0f);   // values stay inside the current range
}

TEST (MidiParam, UnitsRefuseMeasuresWithoutABeatRange)
{
    MidiParam p ("Time", { 0.0f, 1000.0f });
    p.setUnits ("ms");
    // Refused without an error: the label stays "ms" until a range for mode 1 exists.
    p.setUnits ("meas");
    EXPECT_EQ (p.getLabel(), "ms");

    p.setRangeForMode (1, { 0.25f, 4.0f });
    p.setUnits ("meas");
    EXPECT_EQ (p.getLabel(), "meas");
}

TEST (MidiParam, BooleanNeedsUnitRangeAndIntegers)
{
    MidiParam p ("Switch", { 0.0f, 1.0f });
    // The range 0 to 1 alone is not enough, since the parameter can still take values in between.
    EXPECT_FALSE (p.isBoolean());
    p.setBeatQuantisation (6);
    EXPECT_TRUE (p.isBoolean());
}

TEST (MidiParam, MidiModes)
{
    MidiParam toggle ("Toggle", { 0.0f, 1.0f });
    toggle.setMidiMode (MidiParam::toggle);
    // A toggle flips on a value above 0 and ignores 0, so pressing a key switches and releasing it
    // does nothing. The calls below go 0 (stays 0), 0.3 (to 1), 0 (stays 1) and 1 (back to 0).
    toggle.applyMidiValue (0.0f, 0.0);
    EXPECT_EQ (toggle.getPlainValue(), 0.0f);
    toggle.applyMidiValue (0.3f, 0.0);
    EXPECT_EQ (toggle.getPlainValue(), 1.0f);
    toggle.applyMidiValue (0.0f, 0.0);
    EXPECT_EQ (toggle.getPlainValue(), 1.0f);
    toggle.applyMidiValue (1.0f, 0.0);
    EXPECT_EQ (toggle.getPlainValue(), 0.0f);

    MidiParam absolute ("Absolute", { 0.0f, 127.0f });
    absolute.applyMidiValue (0.5f, 0.0);
    EXPECT_FLOAT_EQ (absolute.getPlainValue(), 63.5f);
    // 63.5 is cut to 63, because the feedback value is a whole number.
    EXPECT_EQ (absolute.getMidiFeedbackValue(), 63);

    MidiParam heldParam ("Held", { 0.0f, 1.0f });
    heldParam.setMidiMode (MidiParam::held);
    heldParam.applyMidiValue (0.7f, 0.0);
    heldParam.applyMidiValue (0.0f, 0.0);   // nothing held: 0 applies
    EXPECT_EQ (heldParam.getPlainValue(), 0.0f);
}

TEST (MidiParam, EnabledFlagIsSharedAndGesturesCountAsEnabled)
{
    MidiParam a ("A", { 0.0f, 1.0f });
    MidiParam b (a);
    a.setEnabled (false);
    EXPECT_FALSE (b.isEnabled());
    // The open gesture overrides the flag without changing it, and it is shared, so the source
    // counts as enabled too. Once the gesture ends the old false shows again.
    b.beginChangeGesture();
    EXPECT_TRUE (a.isEnabled());
    b.endChangeGesture();
    EXPECT_FALSE (a.isEnabled());
}

//==============================================================================
TEST (MidiParamGestures, NestedBeginsOpenOneHostGesture)
{
    GestureModeGuard guard;
    MidiParam::setDirectHostGestures (true);

    HostProcessor host;
    auto* p = host.add (new MidiParam ("Level", { 0.0f, 1.0f }));
    auto* alias = host.add (new MidiParam (*p));
    HostRecorder recorder (host);

    p->endChangeGesture();   // no gesture: nothing
    EXPECT_EQ (recorder.count (Event::gestureEnd), 0);

    // Begins are not counted: three of them open one host gesture, and the first end closes it.
    p->beginChangeGesture();
    p->beginChangeGesture();
    alias->beginChangeGesture();   // the gesture is shared: no second one
    EXPECT_EQ (recorder.count (Event::gestureBegin), 1);
    EXPECT_TRUE (alias->isInGesture());

    p->setNormalisedValue (0.4f, true, 0.0);
    alias->endChangeGesture();   // ending through the alias closes the source's host gesture
    // The end goes to the parameter that opened the gesture. Sent to the alias, it would leave the
    // host with an open gesture on the source.
    EXPECT_EQ (recorder.count (Event::gestureEnd, p->getParameterIndex()), 1);
    EXPECT_FALSE (p->isHostGestureOpen());

    alias->endChangeGesture();
    EXPECT_EQ (recorder.count (Event::gestureEnd), 1);
}

TEST (MidiParamGestures, GesturesFromAnotherThreadReachTheHostInOrder)
{
    GestureModeGuard guard;
    MidiParam::setDirectHostGestures (true);

    HostProcessor host;
    auto* p = host.add (new MidiParam ("Level", { 0.0f, 1.0f }));
    HostRecorder recorder (host);

    // A MIDI value brings its own gesture, so this one call has to yield begin, change and end.
    std::thread audio ([p] { p->applyMidiValue (0.75f, 0.0); });
    // Joined before the recorder is read, so the two threads do not touch its events at the same
    // time and the call is known to be finished.
    audio.join();
    EXPECT_TRUE (recorder.events.empty());   // nothing reaches the host on that thread

    fervor::test::pumpUntil ([&] { return recorder.count (Event::gestureEnd) == 1; }, 1000);
    ASSERT_EQ (recorder.events.size(), 3u);
    EXPECT_EQ (recorder.events[0].kind, Event::gestureBegin);
    EXPECT_EQ (recorder.events[1].kind, Event::valueChange);
    EXPECT_FLOAT_EQ (recorder.events[1].value, 0.75f);
    EXPECT_EQ (recorder.events[2].kind, Event::gestureEnd);
}

TEST (MidiParamGestures, DeferredHostEndsTheGestureAfterStillness)
{
    GestureModeGuard guard;
    const fervor::test::ScopedHook bitwig (MidiParam::hostIsBitwigCheck, [] { return true; });
    // The check is read here and its result kept as the mode, so the hook has to be installed
    // first.
    MidiParam::updateHostGestureMode();
    ASSERT_FALSE (MidiParam::usesDirectHostGestures());

    HostProcessor host;
    auto* p = host.add (new MidiParam ("Level", { 0.0f, 1.0f }));
    HostRecorder recorder (host);

    p->beginChangeGesture();
    EXPECT_EQ (recorder.count (Event::gestureBegin), 0);   // posted, not direct
    fervor::test::pumpUntil ([&] { return recorder.count (Event::gestureBegin) == 1; }, 1000);
    EXPECT_EQ (recorder.count (Event::gestureBegin), 1);

    p->setNormalisedValue (0.2f, true, 0.0);
    p->endChangeGesture();
    // Taken before the queue runs, so the wait below is measured from the last change and not from
    // endChangeGesture().
    const auto lastChange = p->getLastChangeMs();

    // The gesture ends once the value has been still for the quiet period, not before.
    ASSERT_TRUE (fervor::test::pumpUntil ([&] { return recorder.count (Event::gestureEnd) == 1; }, 2000));
    const auto waited = recorder.last (Event::gestureEnd)->timeMs - lastChange;
    EXPECT_GE (waited, MidiParam::deferredGestureQuietMs);
    // The upper bound leaves a second of slack for a slow message loop; the quiet period itself is
    // the strict lower bound.
    EXPECT_LT (waited, MidiParam::deferredGestureQuietMs + 1000);
    EXPECT_EQ (recorder.count (Event::gestureBegin), 1);
    EXPECT_GE (recorder.count (Event::valueChange), 1);
}

// The gesture is already over when its begin is due to go out. The two must not cancel each other,
// or the host would see a change without a gesture around it.
TEST (MidiParamGestures, DeferredHostWrapsAQuickMidiChangeInAGesture)
{
    GestureModeGuard guard;
    const fervor::test::ScopedHook bitwig (MidiParam::hostIsBitwigCheck, [] { return true; });
    MidiParam::updateHostGestureMode();

    HostProcessor host;
    auto* p = host.add (new MidiParam ("Level", { 0.0f, 1.0f }));
    HostRecorder recorder (host);

    p->applyMidiValue (0.6f, 0.0);   // begin, change and end before anything is delivered
    ASSERT_TRUE (fervor::test::pumpUntil ([&] { return recorder.count (Event::gestureEnd) == 1; }, 2000));
    EXPECT_EQ (recorder.count (Event::gestureBegin), 1);
    EXPECT_LT (recorder.events.front().timeMs, recorder.last (Event::gestureEnd)->timeMs);
}

//==============================================================================
class MidiParamModulation : public ::testing::Test
{
protected:
    // At 48 kHz the 50 ms ramp is a round 2400 samples, the figure the tests below count with.
    void SetUp() override    { shared->setDeviceSetupRateAndBlockSize (48000.0, 512); }
    // The rate lives in shared data that other tests may read, so it must not stay at 48 kHz. A
    // fixed 44.1 kHz is set, not the rate found before.
    void TearDown() override { shared->setDeviceSetupRateAndBlockSize (44100.0, 512); }

    // Holding the pointer keeps the shared data, and with it the rate set above, alive for the
    // whole test.
    std::shared_ptr<MySharedData> shared = getSharedData();
};

TEST_F (MidiParamModulation, FirstSourceValueAppliesAtOnce)
{
    MidiParam p ("Cutoff", { 0.0f, 1.0f });
    p.setNormalisedValue (0.2f, false, 0.0);

    // The offset is source times depth. The result shows a depth of 0.5 on a new parameter: 0.5 *
    // 0.5 = 0.25 on top of 0.2 gives 0.45. There is no earlier offset to glide from, so no ramp is
    // used.
    p.applyModulation (0.5f);
    EXPECT_TRUE (p.isModulated());
    EXPECT_FLOAT_EQ (p.getModulationBase(), 0.2f);
    EXPECT_FLOAT_EQ (p.getPlainValue(), 0.45f);
}

TEST_F (MidiParamModulation, LaterSourceValuesRampOverFiftyMilliseconds)
{
    MidiParam p ("Cutoff", { 0.0f, 1.0f });
    p.setNormalisedValue (0.2f, false, 0.0);
    p.applyModulation (0.5f);
    p.applyModulation (1.0f);   // 0.25 -> 0.5 over 2400 samples at 48 kHz

    p.advanceModulation (512);
    // After 512 of 2400 samples the offset is 0.25 + 0.25 * 0.2133 = 0.3033.
    EXPECT_NEAR (p.getModulationOffset(), 0.25f + 0.25f * 512.0f / 2400.0f, 1.0e-5f);
    EXPECT_NEAR (p.getPlainValue(), 0.2f + p.getModulationOffset(), 1.0e-5f);

    // The ramp is linear in time and lands on the target after exactly 2400 samples.
    for (int done = 512; done + 512 <= 2048; done += 512)
        p.advanceModulation (512);
    // 2048 samples have passed by now and the offset is about 0.463, so the ramp must not have
    // finished early.
    EXPECT_LT (p.getModulationOffset(), 0.5f);
    // The remaining 352 samples complete the 2400.
    p.advanceModulation (2400 - 2048);
    EXPECT_FLOAT_EQ (p.getModulationOffset(), 0.5f);
    EXPECT_FLOAT_EQ (p.getPlainValue(), 0.7f);
}

TEST_F (MidiParamModulation, HostMovesTheBaseWhileModulated)
{
    MidiParam p ("Cutoff", { 0.0f, 1.0f });
    p.applyModulation (0.4f);   // offset 0.2 on base 0
    p.setValue (0.6f);
    // While modulated, getValue() gives the base and not the moving sum. Otherwise the host would
    // read the modulation back as if it were its own setting.
    EXPECT_FLOAT_EQ (p.getValue(), 0.6f);

    // The new base reaches the plain value with the next advance: 0.6 + 0.2 = 0.8.
    p.advanceModulation (64);
    EXPECT_FLOAT_EQ (p.getPlainValue(), 0.8f);
    EXPECT_FLOAT_EQ (p.getValue(), 0.6f);
}

TEST_F (MidiParamModulation, TinyAndNegativeSourcesGiveNoOffset)
{
    // The tiny source stands for noise around zero. NaN has to be caught as well, since adding it
    // would turn the value itself into NaN.
    for (auto source : { 0.00005f, -0.3f, std::nanf ("") })
    {
        MidiParam p ("Cutoff", { 0.0f, 1.0f });
        p.setNormalisedValue (0.3f, false, 0.0);
        p.applyModulation (source);
        // Comparing with 0 leaves practically no tolerance, so even the 0.000025 that the tiny
        // source would give at depth 0.5 fails here.
        EXPECT_FLOAT_EQ (p.getModulationOffset(), 0.0f);
        EXPECT_FLOAT_EQ (p.getPlainValue(), 0.3f);
    }
}

TEST_F (MidiParamModulation, EndingWritesTheBaseBackAtOnceOrAfterTheRamp)
{
    MidiParam p ("Cutoff", { 0.0f, 1.0f });
    p.setNormalisedValue (0.3f, false, 0.0);
    p.endModulation (false);   // not modulated: nothing
    EXPECT_FALSE (p.isModulated());

    p.applyModulation (0.5f);
    // With false the offset is dropped at once and the base is written back, without waiting for
    // an advance.
    p.endModulation (false);
    EXPECT_FALSE (p.isModulated());
    EXPECT_FLOAT_EQ (p.getPlainValue(), 0.3f);
    EXPECT_FLOAT_EQ (p.getValue(), 0.3f);

    p.applyModulation (0.5f);
    p.applyModulation (0.5f);   // sets up the 50 ms ramp
    // With true the offset of 0.25 glides to 0 over 2400 samples. Halfway, at 1200, 0.125 is left.
    // The parameter counts as modulated until the ramp has run out, so advanceModulation must go
    // on being called.
    p.endModulation (true);
    EXPECT_TRUE (p.isModulated());
    p.advanceModulation (1200);
    EXPECT_NEAR (p.getPlainValue(), 0.3f + 0.125f, 1.0e-5f);
    EXPECT_TRUE (p.isModulated());
    p.advanceModulation (1200);
    EXPECT_FALSE (p.isModulated());
    EXPECT_FLOAT_EQ (p.getPlainValue(), 0.3f);
}

TEST_F (MidiParamModulation, InvertedParameterStaysPutForASilentSource)
{
    MidiParam p ("Cutoff", { 0.0f, 1.0f });
    p.setInverted (true);
    p.setNormalisedValue (0.2f, false, 0.0);
    const auto before = p.getPlainValue();

    // The base has to be taken in the stored direction. Taken in the host's direction, a silent
    // source would make the value jump from 0.8 to 0.2.
    p.applyModulation (0.0f);
    EXPECT_FLOAT_EQ (p.getPlainValue(), before);
    EXPECT_FLOAT_EQ (p.getValue(), 0.2f);
}

TEST_F (MidiParamModulation, ClearingDropsTheDepth)
{
    MidiParam p ("Cutoff", { 0.0f, 1.0f });
    p.applyModulation (1.0f);
    p.clearModulation();
    EXPECT_FALSE (p.isModulated());
    EXPECT_EQ (p.getModulationDepth(), 0.0f);
    // The depth is now 0, so even a full source adds nothing. endModulation, by contrast, leaves
    // the depth in place for the next start.
    p.applyModulation (1.0f);
    EXPECT_EQ (p.getPlainValue(), 0.0f);
}

TEST_F (MidiParamModulation, ActivityFlagMarksEveryModulationThatMustMove)
{
    // Declared before the parameter, which keeps its address, so that it is destroyed after it.
    std::atomic<std::uint64_t> flags { 0 };
    MidiParam p ("Cutoff", { 0.0f, 1.0f });
    // Bit 40 lies above the lower 32, so a mask cut to 32 bits on the way would be noticed.
    p.setModulationActivityFlag (&flags, std::uint64_t { 1 } << 40);
    EXPECT_TRUE (p.isModulationIdle());

    // Reads and clears in one step, so each call reports what was marked since the last one. The
    // equality also fails if a foreign bit was set.
    auto taken = [&] { return flags.exchange (0) == (std::uint64_t { 1 } << 40); };

    // A start marks it; it stays busy through the ramp out and is idle once the ramp ends.
    p.applyModulation (0.5f);
    EXPECT_TRUE (taken());
    p.endModulation (true);
    EXPECT_FALSE (p.isModulationIdle());
    p.advanceModulation (2400);
    EXPECT_TRUE (p.isModulationIdle());

    // A clear on another thread marks it and leaves work for the audio thread.
    p.applyModulation (0.5f);
    EXPECT_TRUE (taken());
    std::thread ([&] { p.clearModulation(); }).join();
    EXPECT_TRUE (taken());
    // The clearing thread does not finish the job. It leaves the rest to the next advance, so a
    // caller that skipped idle parameters must not skip this one.
    EXPECT_FALSE (p.isModulationIdle());
    p.advanceModulation (64);
    EXPECT_TRUE (p.isModulationIdle());

    // A state save of a modulated value asks for its ramp out.
    p.setModulationDepth (0.5f);
    // The clear above left the depth at 0, hence the new depth just before; without it this source
    // would add no offset.
    p.applyModulation (0.5f);
    EXPECT_TRUE (taken());
    juce::ValueTree state ("State");
    p.saveState (state);
    // Saving is not a pure read: it asks for the ramp out, which then needs the full 2400 samples
    // like a normal end.
    EXPECT_TRUE (taken());
    p.advanceModulation (2400);
    EXPECT_TRUE (p.isModulationIdle());
    EXPECT_FALSE (p.isModulated());

    // Values set while nothing modulates mark nothing.
    p.setNormalisedValue (0.7f, true, 0.0);
    EXPECT_EQ (flags.load(), 0u);
}

TEST (MidiParamValueChangeFlag, MarksEachNewValueFromAnyPath)
{
    std::atomic<std::uint64_t> flags { 0 };
    MidiParam p ("Tone", { 0.0f, 24.0f });
    MidiParam alias ("Tone Alias", p);
    // Set on one parameter, yet a write through the alias marks it too, because the two share the
    // value.
    p.setValueChangeFlag (&flags, std::uint64_t { 1 } << 33);

    auto taken = [&] { return flags.exchange (0) == (std::uint64_t { 1 } << 33); };

    p.setPlainValue (5.0f);
    EXPECT_TRUE (taken());
    p.setPlainValue (5.0f);   // the same value: nothing new
    EXPECT_FALSE (taken());

    std::thread ([&] { alias.setPlainValue (7.0f); }).join();   // through a parameter sharing it
    EXPECT_TRUE (taken());

    p.applyModulation (0.5f);   // a modulation writes the value too
    EXPECT_TRUE (taken());

    // A new value object counts as a new value, since whoever watches the flag may still hold what
    // the old object said.
    p.setValueObject (new ParameterValueObject());
    EXPECT_TRUE (taken());
}
