// The XY pad: notes snapped to a key and scale across its width, the bend between notes with no
// scale, notes that end with the press, the Y parameter, its selectors and its picture.

#include "editor/EditorTestSupport.h"
#include "editor/KeyboardStateRecorder.h"
#include "editor/QM_MidiKeyboardComponent.h"
#include "editor/SynthControlsRig.h"
#include "editor/XYSynthPad.h"
#include "support/ControlsTestSupport.h"
#include "support/ImageChecks.h"

namespace
{
using namespace fervor::test;

// Drives the pad on its own, with a bare keyboard state in place of a synth. A press or drag puts
// notes into that state, the recorder lists them in order of arrival, and the bend goes to a
// separate parameter. The pad is handed both the state and the bend, so they are declared before
// it and outlive it.
class XYPad : public ::testing::Test
{
protected:
    // At this width a range of 12 gives 16 pixels to a semitone, so in C the pitch is 60 + (x -
    // 192) / 16. The x positions in the tests are picked from that.
    static constexpr int width = 384, height = 200;

    void SetUp() override
    {
        defaultStyleSheet();
        pad.setBounds (0, 0, width, height);
        pad.setBendTarget (&bend);
    }

    void press (int x, int y = 100)   { pad.mouseDown (makeMouseEvent (pad, { (float) x, (float) y })); }
    void drag (int x, int y = 100)    { pad.mouseDrag (makeMouseEvent (pad, { (float) x, (float) y })); }
    void release (int x, int y = 100) { pad.mouseUp (makeMouseEvent (pad, { (float) x, (float) y }, {})); }

    juce::MidiKeyboardState state;
    KeyboardStateRecorder recorder { state };
    MidiParam bend { "Pitch Bend", juce::NormalisableRange<float> (-1.0f, 1.0f) };
    XYSynthPad pad { state };
};

TEST_F (XYPad, StartsInCMinorPentatonicOverAnOctaveEitherSide)
{
    EXPECT_EQ (pad.getKeySelector().getText(), "C ");
    EXPECT_EQ (pad.getScaleSelector().getText(), "Min Pent");
    EXPECT_EQ (pad.getRangeSelector().getText(), "+/- 12");
    EXPECT_EQ (pad.getScaleSelector().getNumItems(), 8);
    EXPECT_EQ (pad.getKeySelector().getItemText (3), "Eb");

    // The selectors split a row of 360 pixels in the ratio 1:2:2 inside a margin of 4. The row
    // starts at 181, where the Y slider ends.
    EXPECT_EQ (pad.getKeySelector().getBounds(), juce::Rectangle<int> (4, 181, 72, 15));
    EXPECT_EQ (pad.getScaleSelector().getBounds(), juce::Rectangle<int> (76, 181, 144, 15));
    EXPECT_EQ (pad.getRangeSelector().getBounds(), juce::Rectangle<int> (220, 181, 144, 15));
    EXPECT_EQ (pad.getYSlider().getBounds(), juce::Rectangle<int> (365, 4, 15, 177));
}

TEST_F (XYPad, PlaysScaleNotesAcrossItsWidth)
{
    struct Case { int key, scale, range, x, note; };
    // The pitch is 60 plus the key's offset plus (x / 192 - 1) times the range. Key 3 is D, two
    // semitones up, so at range 36 the left edge gives 62 - 36 = 26.
    const Case cases[] = {
        { 1, XYSynthPad::minorPentatonic, 12,   0, 48 },   // left edge
        { 1, XYSynthPad::minorPentatonic, 12, 192, 60 },   // centre
        { 1, XYSynthPad::minorPentatonic, 12, 384, 72 },   // right edge
        { 1, XYSynthPad::minorPentatonic, 12, 216, 63 },   // 61.5 snaps up to the next scale note
        { 1, XYSynthPad::major,           24, 202, 62 },   // 61.25: C# is not in C major
        { 3, XYSynthPad::major,           12, 192, 62 },   // D major's centre is D
        { 3, XYSynthPad::major,           36,   0, 26 },
        { 1, XYSynthPad::semitones,       12, 200, 60 },   // 60.5 truncates to 60 with every semitone in the scale
    };

    for (const auto& c : cases)
    {
        // No change message goes out, so the press itself has to pick up the key, scale and range
        // from the selectors.
        pad.getKeySelector().setSelectedId (c.key, juce::dontSendNotification);
        pad.getScaleSelector().setSelectedId (c.scale, juce::dontSendNotification);
        pad.getRangeSelector().setSelectedId (c.range, juce::dontSendNotification);
        recorder.events.clear();

        press (c.x);
        release (c.x);

        // Exactly one note-on and one note-off, checked before they are indexed. The fifth and
        // sixth cases both play 62, so a repeated note must start again after a release.
        ASSERT_EQ (recorder.events.size(), 2u) << "x " << c.x;
        EXPECT_TRUE (recorder.events[0].on);
        EXPECT_EQ (recorder.events[0].note, c.note) << "x " << c.x << ", range " << c.range;
        EXPECT_EQ (recorder.events[0].channel, 1);
        EXPECT_EQ (recorder.events[0].velocity, 1.0f);
        EXPECT_FALSE (recorder.events[1].on) << "the release ends the note";
        EXPECT_EQ (recorder.events[1].note, c.note);
    }
}

TEST_F (XYPad, WithNoScaleTheFractionBendsTheNote)
{
    pad.getScaleSelector().setSelectedId (XYSynthPad::noScale, juce::dontSendNotification);

    press (196);   // pitch 60.25
    EXPECT_EQ (recorder.notesOn(), (std::vector<int> { 60 }));
    EXPECT_NEAR (bend.getPlainValue(), -0.5f, 1e-3f);

    drag (204);    // 60.75: the same note, bent the other way
    EXPECT_EQ (recorder.notesOn(), (std::vector<int> { 60 }));
    EXPECT_NEAR (bend.getPlainValue(), 0.5f, 1e-3f);

    drag (220);    // 61.75
    EXPECT_EQ (recorder.notesOn(), (std::vector<int> { 60, 61 }));
    EXPECT_EQ (recorder.notesOff(), (std::vector<int> { 60 }));
    release (220);
    EXPECT_EQ (recorder.notesOff(), (std::vector<int> { 60, 61 }));
}

// A drag changes the note when the snapped result differs from the sounding one. Here four
// positions make three notes, each ended by its successor or by the release.
TEST_F (XYPad, NotesSoundOnlyWhilePressed)
{
    press (0);
    drag (192);
    drag (200);   // 60.5: still 60
    drag (216);   // 61.5 snaps to 63
    release (216);
    EXPECT_EQ (recorder.notesOn(), (std::vector<int> { 48, 60, 63 }));
    EXPECT_EQ (recorder.notesOff(), (std::vector<int> { 48, 60, 63 }));

    // The parameter's own change messages arrive after the release and start nothing.
    recorder.events.clear();
    press (384);
    release (384);
    // The selector's listeners run inside this call with nothing pressed, and the drain then
    // delivers what is still queued. Neither may add a note to the 72 already recorded.
    pad.getRangeSelector().setSelectedId (36, juce::sendNotificationSync);
    ASSERT_TRUE (drainMessageQueue (2));
    EXPECT_EQ (recorder.notesOn(), (std::vector<int> { 72 }));
    EXPECT_EQ (recorder.notesOff(), (std::vector<int> { 72 }));

    recorder.events.clear();
    press (384);
    EXPECT_EQ (recorder.notesOn(), (std::vector<int> { 96 })) << "a new press plays its note, the last one included";
    release (384);
    press (384);
    EXPECT_EQ (recorder.notesOn(), (std::vector<int> { 96, 96 }));
    release (384);
    // The mask covers all sixteen channels, so this shows that the repeated presses left no 96
    // held in the state.
    EXPECT_FALSE (state.isNoteOnForChannels (0xffff, 96));
}

// The parameter runs upwards while y runs downwards: y 50 of 200 gives 1 - 0.25 = 0.75, and the
// bottom edge gives 0. The gesture must stay open from press to release.
TEST_F (XYPad, VerticalPositionDrivesTheYParameter)
{
    press (100, 50);
    EXPECT_NEAR (pad.getYParam().getNormalisedValue(), 0.75f, 1e-6f);
    EXPECT_TRUE (pad.getYParam().isInGesture());
    drag (100, 200);
    EXPECT_NEAR (pad.getYParam().getNormalisedValue(), 0.0f, 1e-6f);
    EXPECT_EQ (pad.getTouchPoint(), juce::Point<float> (100.0f / width, 0.0f));
    release (100, 200);
    EXPECT_FALSE (pad.getYParam().isInGesture());
    EXPECT_FALSE (pad.getXParam().isInGesture());
}

// Both pictures are taken after the release, so the ring has to stay at the last touch point.
// Comparing the same pixel in two pictures avoids relying on an exact blended colour.
TEST_F (XYPad, TheRingFollowsTheTouchPoint)
{
    const auto accent = pad.findColour (Palette::accent);

    press (100, 60);
    release (100, 60);
    const auto first = render (pad);
    press (280, 120);
    release (280, 120);
    const auto second = render (pad);

    // On the ring's right edge at the first point, then at the second.
    EXPECT_LT (pixels::distance (first.getPixelAt (105, 60), accent), pixels::distance (second.getPixelAt (105, 60), accent));
    EXPECT_LT (pixels::distance (second.getPixelAt (285, 120), accent), pixels::distance (first.getPixelAt (285, 120), accent));
}
TEST (XYPadAndKeyboard, NotesPlayedOnScreenSoundAtTheNextBlockAndShowOnTheKeyboard)
{
    defaultStyleSheet();
    SynthControlsRig rig;
    XYSynthPad pad (rig.synth->keyboardState);
    QM_MidiKeyboardComponent keyboard (rig.synth->keyboardState);
    pad.setBounds (0, 0, 384, 200);
    keyboard.setSize (1008, 137);

    pad.mouseDown (makeMouseEvent (pad, { 192.0f, 100.0f }));   // the centre: 60
    // Near the bottom of the 137 pixel keyboard a white key is clear of the black keys beside it.
    const auto c5 = keyboard.getKeyRectangle (72).toFloat().getCentre().withY (130.0f);
    keyboard.mouseDown (makeMouseEvent (keyboard, c5));

    EXPECT_EQ (rig.voicePlaying (60), nullptr) << "nothing reaches the voices before a block";
    rig.render();
    EXPECT_NE (rig.voicePlaying (60), nullptr);
    EXPECT_NE (rig.voicePlaying (72), nullptr);

    // Called by hand, so the keyboard refreshes its drawn keys without waiting for a running
    // timer.
    keyboard.timerCallback();
    EXPECT_TRUE (keyboard.isKeyDrawnDown (60)) << "the pad's note shows on the keyboard";
    EXPECT_TRUE (keyboard.isKeyDrawnDown (72));

    pad.mouseUp (makeMouseEvent (pad, { 192.0f, 100.0f }, {}));
    keyboard.mouseUp (makeMouseEvent (keyboard, c5, {}));
    rig.render();
    EXPECT_EQ (rig.synth->getInstrument().getNumPlayingNotes(), 0);
}
} // namespace
