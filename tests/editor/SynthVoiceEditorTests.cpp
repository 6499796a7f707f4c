// The oscillator panel: the pitch split into Octave / Semis / Cents and back, the controls bound to
// the chosen oscillator, the wave shape and stereo mode handed to every voice, its layout, and the
// oscillator tabs' picture.

#include "editor/OscButton.h"
#include "editor/SynthControlsTestSupport.h"
#include "editor/SynthVoiceEditor.h"
#include "support/ImageChecks.h"

#include <gtest/gtest.h>

namespace
{
using namespace fervor::test;
using Split = SynthVoiceEditor::PitchSplit;

// Checks the arithmetic that turns a pitch in semitones into octave, semis and cents, then the
// panel that uses it. The pitch tests follow both directions: a changed parameter reaches the
// three controls through the message loop, and a control moved by the user writes the joined pitch
// back. Choosing an oscillator binds the controls to another set of parameters, while shape and
// stereo mode go straight to that oscillator in every voice. The last tests compare bounds and
// rendered pixels.
TEST (PitchSplit, SplitsAPitchIntoTheControlsShownValues)
{
    // The shown split is an input because one pitch has several spellings: 2.0 is octave 0 with 2
    // semis, or octave 1 with -10. What the controls show now decides which is kept.
    struct Case { double pitch; Split shown, expected; };
    // For 15.5 from zeros, octave 0 would need 15 semis, beyond 11, so the octave becomes 1 and 3
    // semis and 50 cents remain. At 36 even octave 2 leaves 12 semis, so the split stops at 24 +
    // 11 + 0.99 = 35.99.
    const Case cases[] = {
        { 15.5, { 0, 0, 0 }, { 1, 3, 50 } },
        { -0.5, { 0, 0, 0 }, { 0, 0, -50 } },
        { 14.0, { 0, 0, 0 }, { 1, 2, 0 } },          // 14 is beyond 11 of the shown octave
        { 2.999, { 0, 2, 0 }, { 0, 2, 99 } },        // whole cents, truncated
        { 3.0, { 0, 2, 0 }, { 0, 3, 0 } },           // a whole semitone of cents goes to the semitones
        { 2.0, { 1, 3, 0 }, { 1, -10, 0 } },         // the shown octave stays while within reach
        { 0.29f, { 0, 0, 0 }, { 0, 0, 29 } },        // as stored in a float, still 29 cents
        { -12.29f, { 0, 0, 0 }, { -1, 0, -29 } },
        { 24.0, { 2, 0, 0 }, { 2, 0, 0 } },
        { 36.0, { 2, 0, 0 }, { 2, 11, 99 } },        // the ends of the range: the nearest the controls reach
        { -36.0, { 0, 0, 0 }, { -2, -11, -99 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (SynthVoiceEditor::splitPitch (c.pitch, c.shown), c.expected) << "pitch " << c.pitch;

    // Joining is octave x 12 + semis + cents / 100, and the parts may differ in sign: -24 + 11 -
    // 0.99 = -13.99.
    EXPECT_FLOAT_EQ (SynthVoiceEditor::joinPitch ({ 1, 3, 50 }), 15.5f);
    EXPECT_FLOAT_EQ (SynthVoiceEditor::joinPitch ({ 0, 0, -50 }), -0.5f);
    EXPECT_FLOAT_EQ (SynthVoiceEditor::joinPitch ({ -2, 11, -99 }), -13.99f);
}

TEST (PitchSplit, EveryWholeCentPitchComesBackAsItWent)
{
    // The limits are the furthest the controls reach, 2 x 12 + 11 + 0.99 = 35.99 either way.
    // Beyond them a pitch is clamped and could not come back.
    for (int hundredths = -3599; hundredths <= 3599; ++hundredths)
    {
        const auto pitch = (float) (hundredths / 100.0);
        const auto split = SynthVoiceEditor::splitPitch (pitch, {});
        ASSERT_FLOAT_EQ (SynthVoiceEditor::joinPitch (split), pitch) << hundredths;

        // Shown as it is, a split stays put.
        ASSERT_EQ (SynthVoiceEditor::splitPitch (SynthVoiceEditor::joinPitch (split), split), split) << hundredths;
    }
}

//==============================================================================
class SynthVoiceEditorTest : public ::testing::Test
{
protected:
    // Reads the three controls, not the pitch parameter, so a test can tell what is displayed from
    // what is stored. The casts lose nothing as long as the controls hold exact whole numbers.
    Split shown() { return { (int) panel.getOctave().getPlainValue(), (int) panel.getSemis().getPlainValue(), (int) panel.getCents().getPlainValue() }; }

    void SetUp() override { panel.setSize (365, 134); }

    // Must stay declared before the panel, which is built from its synth. Members are destroyed in
    // reverse order, so the panel goes first.
    TestSynth s;
    SynthVoiceEditor panel { s.synth.get() };
};

TEST_F (SynthVoiceEditorTest, PitchControlsFollowThePitchParameterAndWriteIt)
{
    // Parameter 48 is the first oscillator's pitch. The controls follow it through the message
    // loop, hence the pumping before the split is read.
    s.param (48).setPlainValue (15.5f);
    ASSERT_TRUE (pumpUntil ([&] { return shown() == Split { 1, 3, 50 }; })) << shown().octave << " " << shown().semis << " " << shown().cents;

    // A control moved by the user (with host notification) writes the oscillator's pitch.
    auto& cents = panel.getCents();
    // The octave and semis still show 1 and 3, so -25 cents gives 12 + 3 - 0.25 = 14.75.
    cents.setNormalisedValue (cents.getNormalisableRange().convertTo0to1 (-25.0f), true, 0.0);
    EXPECT_TRUE (pumpUntil ([&] { return std::abs (s.param (48).getPlainValue() - 14.75f) < 1.0e-4f; }))
        << s.param (48).getPlainValue();

    // Showing a pitch never writes it back: 2.999 shows as 2 and 99 cents and stays 2.999.
    for (auto [pitch, expected] : { std::pair { 0.0f, Split { 0, 0, 0 } }, { 2.0f, Split { 0, 2, 0 } }, { 2.999f, Split { 0, 2, 99 } } })
    {
        // The order of the cases counts. Pitch 0 comes first and brings the octave back to 0,
        // since octave 1 would need -12 semis; without it, 2 could show as octave 1 and -10 semis.
        s.param (48).setPlainValue (pitch);
        ASSERT_TRUE (pumpUntil ([&, e = expected] { return shown() == e; })) << pitch << ": " << s.param (48).getPlainValue() << " shows " << shown().octave << " " << shown().semis << " " << shown().cents;
    }
    // Gives a late write-back the chance to arrive before the check. It would show up as 2.99, the
    // join of 2 semis and 99 cents.
    EXPECT_TRUE (drainMessageQueue (3));
    EXPECT_FLOAT_EQ (s.param (48).getPlainValue(), 2.999f);
}

// A plain value passes through the normalised 0 to 1 range and back, and must return exactly. A
// semis value of 2.9999 would be cut to 2 by a cast to int such as the one in shown().
TEST_F (SynthVoiceEditorTest, PitchControlsHoldEveryWholeStepOfTheirRange)
{
    struct Case { MidiParam& p; int low, high; };

    for (auto c : { Case { panel.getOctave(), -2, 2 }, Case { panel.getSemis(), -11, 11 }, Case { panel.getCents(), -99, 99 } })
        for (int v = c.low; v <= c.high; ++v)
        {
            c.p.setNormalisedValue (c.p.getNormalisableRange().convertTo0to1 ((float) v), false, 0.0);
            ASSERT_EQ (c.p.getPlainValue(), (float) v) << c.p.getName (20);
        }
}

TEST_F (SynthVoiceEditorTest, ChosenOscillatorRebindsTheControls)
{
    EXPECT_EQ (panel.getVolumeSlider().getParam(), &s.param (42));
    EXPECT_EQ (panel.getDepthSlider().getParam(), &s.param (60));

    // Set while another oscillator is chosen. The controls must show it straight after the switch,
    // with no pumping, so choosing an oscillator refreshes them at once.
    s.param (50).setPlainValue (-7.0f);
    panel.setSelectedOscillator (2);
    EXPECT_EQ (panel.getVolumeSlider().getParam(), &s.param (44));
    EXPECT_EQ (panel.getToneSlider().getParam(), &s.param (53));
    EXPECT_EQ (panel.getDepthSlider().getParam(), &s.param (62));
    EXPECT_EQ (shown(), (Split { 0, -7, 0 }));
    // The shape is not compared with a parameter but with the one the first voice's third
    // oscillator holds.
    EXPECT_EQ (panel.getWaveSelector().getSelectedIndex(), s.synth->getVoice (0)->oscillators[2].getWaveType());
}

TEST_F (SynthVoiceEditorTest, ShapeAndStereoReachEveryVoice)
{
    panel.setSelectedOscillator (1);
    panel.getWaveSelector().setSelectedIndex (WaveGenerator::square);

    // Tests the second oscillator of each voice. A synth without voices counts as a failure, so an
    // empty loop cannot pass.
    auto allVoices = [&] (auto&& test)
    {
        for (int i = 0; i < s.synth->getNumVoices(); ++i)
            if (! test (s.synth->getVoice (i)->oscillators[1]))
                return false;
        return s.synth->getNumVoices() > 0;
    };

    // The shape reaches the voices through the message loop, so it is waited for. The stereo mode
    // below is checked at once, because its notification is synchronous.
    EXPECT_TRUE (pumpUntil ([&] { return allVoices ([] (WaveGenerator& o) { return o.getWaveType() == WaveGenerator::square; }); }));
    EXPECT_EQ (s.synth->getVoice (0)->oscillators[0].getWaveType(), (int) WaveGenerator::square) << "the first oscillator is a square from the start";
    EXPECT_EQ (s.synth->getVoice (0)->oscillators[2].getWaveType(), (int) WaveGenerator::sine) << "other oscillators untouched";

    // Measured before the switch to stereo, as the same icon is redrawn more than twice as tall
    // afterwards.
    const auto monoHeight = panel.getWaveSelector().getIcon (WaveGenerator::sine)->getPath().getBounds().getHeight();
    panel.getStereoButton().setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (allVoices ([] (WaveGenerator& o) { return o.isStereo(); }));
    EXPECT_FALSE (s.synth->getVoice (0)->oscillators[0].isStereo());
    EXPECT_TRUE (panel.getWaveSelector().getOscillator().isStereo());
    EXPECT_GT (panel.getWaveSelector().getIcon (WaveGenerator::sine)->getPath().getBounds().getHeight(), 2.0f * monoHeight);

    // The voices play it: a block renders with the new settings.
    juce::MidiBuffer note;
    note.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
    // The note starts in the first block only, since render() clears the events after it. The
    // second block plays on with the note held.
    s.render (2, note);
    EXPECT_EQ (s.synth->getActiveVoice()->oscillators[1].getWaveType(), (int) WaveGenerator::square);
}

TEST_F (SynthVoiceEditorTest, LaysOutItsControlsAtTheSynthEditorsSize)
{
    // The position 4, 150 does not enter the expected bounds, which are relative to the panel.
    // Across the top, the selector ends at 68 + 269 = 337, 4 pixels before the volume slider,
    // which ends at 361, 4 pixels from the right edge.
    panel.setBounds (4, 150, 365, 134);

    EXPECT_EQ (panel.getVolumeSlider().getBounds(), juce::Rectangle<int> (341, 8, 20, 118));
    EXPECT_EQ (panel.getWaveSelector().getBounds(), juce::Rectangle<int> (68, 8, 269, 53));
    EXPECT_EQ (panel.getStereoButton().getBounds(), juce::Rectangle<int> (284, 65, 53, 20));
    EXPECT_EQ (panel.getToneSlider().getBounds(), juce::Rectangle<int> (121, 65, 53, 61));
    EXPECT_EQ (panel.getDepthSlider().getBounds(), juce::Rectangle<int> (227, 65, 53, 61));

    // The picture: the shown shape's icon inside the selector.
    const auto picture = render (panel);
    // Trimmed by 12 pixels at each side and 8 at top and bottom, so that the count covers the icon
    // and not the selector's border.
    const auto selectorArea = pixels::areaOf (picture, panel, panel.getWaveSelector()).reduced (12, 8);
    const auto icon = panel.getWaveSelector().getIcon (panel.getWaveSelector().getSelectedIndex());
    ASSERT_NE (icon, nullptr);
    EXPECT_GT (pixels::countNear (picture, selectorArea, icon->getStrokeFill().colour, 40), 20);
}

TEST (OscButton, ChosenTabIsFilledWithTheAccentedControlColour)
{
    defaultStyleSheet();
    OscButton button ("2");
    button.setSize (30, 16);

    const auto control = button.findColour (Palette::control);
    // A third of the way from the control colour to the accent. It is computed from the style
    // sheet's colours, so the test holds when the palette changes.
    const auto on = control.interpolatedWith (button.findColour (Palette::accent), 0.33f);
    const auto off = button.findColour (Palette::panel);

    auto picture = render (button);
    // Sampled near the lower left corner, away from the label in the middle. The distance of 2
    // allows for rounding in the drawing.
    EXPECT_LE (pixels::distance (picture.getPixelAt (4, 12), off), 2);
    EXPECT_LE (pixels::distance (picture.getPixelAt (15, 0), control), 2);   // the tab's top edge

    button.setToggleState (true, juce::dontSendNotification);
    picture = render (button);
    EXPECT_LE (pixels::distance (picture.getPixelAt (4, 12), on), 2);
}
} // namespace
