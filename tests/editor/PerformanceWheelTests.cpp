// The mod and pitch wheels: the wheel's picture, the pitch wheel's spring back to the centre and
// the pitch-wheel messages it hands to the synth.

#include "editor/EditorTestSupport.h"
#include "editor/PitchSlider.h"
#include "editor/SynthControlsRig.h"
#include "support/ControlsTestSupport.h"

#include <cmath>

namespace
{
using namespace fervor::test;

// Calls the wheels' mouse and timer handlers directly and reads back what changed: the bound
// parameter, the posted MIDI, the voice's bend and the drawn pixels. A release starts the pitch
// wheel's timer, each timer call shrinks the bend and posts it, and the synth takes the posted
// messages when it renders its next block. Two tests use a prepared synth for that whole path. The
// other two give a wheel only a bare parameter, so nothing but the wheel can move the value.
class PerformanceWheels : public ::testing::Test
{
protected:
    void SetUp() override { defaultStyleSheet(); }
};

/** Takes what the wheel posted, as the synth's next block would. */
std::vector<juce::MidiMessage> takePosted (FervorSynthAP& synth)
{
    // Taking the messages also empties the queue, so the count checked after each tick covers that
    // tick alone.
    juce::MidiBuffer midi;
    synth.getSynthesiser().getPostedMidi().moveTo (midi, 0);

    std::vector<juce::MidiMessage> messages;
    for (const auto m : midi)
        messages.push_back (m.getMessage());
    return messages;
}

// Calling timerCallback() by hand makes the spring independent of real time. No messages are
// pumped here, so the running timer adds no ticks of its own.
TEST_F (PerformanceWheels, ReleasedPitchWheelSpringsBackAndTellsTheSynthAtEveryTick)
{
    struct Case { bool mpe; int messagesPerTick; };

    // Without MPE the bend goes to all 16 channels, one message each. With MPE a single message on
    // channel 1 carries it.
    for (auto c : { Case { false, 16 }, Case { true, 1 } })
    {
        SynthControlsRig rig;
        rig.synth->setMpeEnabled (c.mpe);
        auto& bend = rig.param (FervorSynthAP::pitchBendParam);

        PitchSlider wheel ("Pitch", &bend, &rig.synth->getSynthesiser());
        wheel.setBounds (0, 0, 20, 100);
        EXPECT_FALSE (wheel.isTimerRunning()) << "at rest until pressed";

        // The parameter is set directly because the release does not take its value from the mouse
        // position.
        bend.setPlainValue (1.0f);
        wheel.mouseUp (makeMouseEvent (wheel, { 10.0f, 0.0f }, {}));
        EXPECT_TRUE (wheel.isTimerRunning());
        EXPECT_NEAR (bend.getPlainValue(), 1.0f, 1e-6f) << "a release alone moves nothing";

        for (int tick = 1; tick <= 14; ++tick)
        {
            wheel.timerCallback();

            // Each tick keeps 0.7 of the bend: 0.7, 0.49, 0.343 and so on. Tick 13 leaves about
            // 0.0097; tick 14 would leave about 0.0068, but the wheel snaps to 0 there and stops
            // its timer.
            const auto expected = tick < 14 ? std::pow (0.7, tick) : 0.0;
            EXPECT_NEAR (bend.getPlainValue(), expected, 1e-4) << "tick " << tick;
            EXPECT_EQ (wheel.isTimerRunning(), tick < 14) << "tick " << tick;

            const auto messages = takePosted (*rig.synth);
            // A fatal check, because messages.back() below needs at least one message.
            ASSERT_EQ ((int) messages.size(), c.messagesPerTick) << "tick " << tick;

            for (size_t i = 0; i < messages.size(); ++i)
            {
                EXPECT_TRUE (messages[i].isPitchWheel());
                EXPECT_EQ (messages[i].getChannel(), c.mpe ? 1 : (int) i + 1);
                EXPECT_EQ (messages[i].getPitchWheelValue(), wheel.getPitchWheelValue());
            }

            if (tick == 14)
            {
                // A 14-bit wheel value runs from 0 to 16383, so the middle is 8191.5 and the
                // wheel's rest value is 8191.
                EXPECT_EQ (messages.back().getPitchWheelValue(), 8191) << "the last message is the centre";
            }
        }
    }
}

TEST_F (PerformanceWheels, PitchWheelBendsTheSoundingNoteAtTheNextBlock)
{
    SynthControlsRig rig;
    rig.synth->keyboardState.noteOn (1, 60, 1.0f);
    // The note has to be sounding before the wheel moves, so that a voice exists whose bend can be
    // compared before and after the block.
    rig.render();
    ASSERT_NE (rig.voicePlaying (60), nullptr);
    EXPECT_NEAR (rig.voicePlaying (60)->getPitchBend(), 0.0f, 1e-6f);

    auto& bend = rig.param (FervorSynthAP::pitchBendParam);
    PitchSlider wheel ("Pitch", &bend, &rig.synth->getSynthesiser());
    wheel.setBounds (0, 0, 20, 100);

    bend.setPlainValue (1.0f);
    wheel.mouseDown (makeMouseEvent (wheel, { 10.0f, 0.0f }));
    wheel.timerCallback();   // no mouse is really down here, so this tick springs to 0.7

    EXPECT_NEAR (rig.voicePlaying (60)->getPitchBend(), 0.0f, 1e-6f) << "nothing reaches the voices before a block";
    rig.render();
    EXPECT_GT (rig.voicePlaying (60)->getPitchBend(), 0.5f);
    // The tolerance is wider than one step of the 14-bit message, which is about 0.00012 over the
    // range -1 to 1.
    EXPECT_NEAR (bend.getPlainValue(), 0.7f, 1e-3f) << "the synth's handling of the wheel agrees with the wheel";
}

TEST_F (PerformanceWheels, TheSpringRunsOnItsOwnTimerAndWithoutASynth)
{
    MidiParam bend ("Pitch Bend", juce::NormalisableRange<float> (-1.0f, 1.0f));
    PitchSlider wheel ("Pitch", &bend, nullptr);
    wheel.setBounds (0, 0, 20, 100);

    bend.setPlainValue (-1.0f);
    wheel.mouseUp (makeMouseEvent (wheel, { 10.0f, 100.0f }, {}));
    // Here the real timer has to fire, so the message loop is pumped until the wheel stops it.
    EXPECT_TRUE (pumpUntil ([&] { return ! wheel.isTimerRunning(); }, 5000));
    // Compared exactly: repeated shrinking by 0.7 would only come near 0, so this holds because of
    // the final snap.
    EXPECT_EQ (bend.getPlainValue(), 0.0f);
    EXPECT_EQ (wheel.getPitchWheelValue(), 8191);
}

TEST_F (PerformanceWheels, ModWheelFollowsTheMouseAndDrawsItsHandleAtTheValue)
{
    MidiParam mod ("Mod Wheel", juce::NormalisableRange<float> (0.0f, 1.0f));
    ModSlider wheel ("Mod", &mod);
    wheel.setBounds (0, 0, 20, 100);
    wheel.setVisible (true);

    // At y = 25 in a height of 100 the value is (100 - 25) / 100 = 0.75. It is checked after the
    // release, so it also shows that this wheel does not spring back.
    wheel.mouseDown (makeMouseEvent (wheel, { 10.0f, 25.0f }));
    wheel.mouseUp (makeMouseEvent (wheel, { 10.0f, 25.0f }, {}));
    EXPECT_NEAR (mod.getNormalisedValue(), 0.75f, 1e-6f) << "value = (H - y) / H";
    ASSERT_NE (wheel.getNameLabel(), nullptr);
    EXPECT_FALSE (wheel.getNameLabel()->isVisible());

    const auto image = render (wheel);
    const auto handleY = wheel.getHandleCentreY();
    EXPECT_EQ (handleY, 31);   // (1 - 0.75) x 76 + 12

    const auto handle = wheel.findColour (Palette::background);
    const auto well = wheel.findColour (Palette::well);
    EXPECT_EQ (image.getPixelAt (10, handleY), handle);
    EXPECT_EQ (image.getPixelAt (10, 80), well);
    EXPECT_EQ (image.getPixelAt (0, 50), wheel.findColour (Palette::control)) << "the frame";
}
} // namespace
