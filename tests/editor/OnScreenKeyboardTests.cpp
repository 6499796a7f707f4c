// The on-screen keyboard: its layout and octave arrows, computer keys, pointers and velocities,
// the 50 ms state check and what a pressed key looks like.

#include "editor/EditorTestSupport.h"
#include "editor/KeyboardStateRecorder.h"
#include "editor/QM_MidiKeyboardComponent.h"
#include "support/ControlsTestSupport.h"
#include "support/ImageChecks.h"

#include <set>

namespace
{
using namespace fervor::test;

/** A keyboard whose computer-key state is set by the test instead of read from the platform. */
class ScriptedKeyboard : public QM_MidiKeyboardComponent
{
public:
    using QM_MidiKeyboardComponent::QM_MidiKeyboardComponent;

    // The complete set of keys held, which a test replaces before it calls keyStateChanged.
    std::set<int> keysDown;
    bool blockingModifiers = false;

    using QM_MidiKeyboardComponent::updatePointer;

protected:
    // The two overrides stand in for the platform's keyboard, so the outcome does not depend on
    // what is really pressed while the tests run.
    bool isComputerKeyDown (int keyCode) const override   { return keysDown.count (keyCode) > 0; }
    bool areBlockingModifiersDown() const override        { return blockingModifiers; }
};

class OnScreenKeyboard : public ::testing::Test
{
protected:
    void SetUp() override { defaultStyleSheet(); }

    // Declared before the recorder and so destroyed after it, which the recorder's destructor
    // needs.
    juce::MidiKeyboardState state;
    KeyboardStateRecorder recorder { state };
};

TEST_F (OnScreenKeyboard, AtItsPlaceInTheSynthEditorItScrollsByOctaves)
{
    QM_MidiKeyboardComponent k (state);
    // The arrows take 12 pixels at each side and leave 984, room for 61 white keys of 16 pixels.
    // The range 0 to 127 has 75 white keys, so the view can start at the 15th at the latest, which
    // is key 24.
    k.setSize (1008, 137);

    auto& down = k.getScrollDownButton();
    auto& up = k.getScrollUpButton();

    EXPECT_TRUE (down.isVisible());
    EXPECT_TRUE (up.isVisible());
    EXPECT_EQ (down.getBounds(), juce::Rectangle<int> (0, 0, 12, 137));
    EXPECT_EQ (up.getBounds(), juce::Rectangle<int> (996, 0, 12, 137));
    EXPECT_EQ (k.getBlackKeyLength(), 96);
    EXPECT_EQ ((int) k.getLowestVisibleKey(), 24) << "48 is pulled down so that the last key shows";
    // 14 white keys lie below key 24, 14 * 16 = 224 pixels; less the 212 of the offset, key 24
    // starts at 12, right beside the down arrow.
    EXPECT_EQ (k.getViewOffset(), 212);
    EXPECT_EQ (k.getKeyStartPosition (24), 12);
    // All 75 white keys take 1200 pixels, and 1200 - 212 = 988, which is 8 pixels short of the up
    // arrow.
    EXPECT_EQ (k.getKeyStartPosition (127) + k.getKeyWidthOf (127), 988);

    // The steps build on each other, each starting from the view that the one before left. The
    // expected start of key 0 is the negated offset.
    struct Step { QM_MidiKeyboardUpDownButton* button; int lowest, offset; bool arrows; int keyZeroAt; };
    const Step steps[] = {
        { &up,   24, 212, true,  -212 },   // up to 36, pulled back to 24
        { &down, 12, 100, true,  -100 },
        { &down,  0,   0, false,    0 },   // everything from key 0 fits once the offset is gone
    };

    for (const auto& s : steps)
    {
        // Calling the handler directly scrolls at once, with no message to wait for.
        s.button->clicked();
        EXPECT_EQ ((int) k.getLowestVisibleKey(), s.lowest);
        EXPECT_EQ (k.getViewOffset(), s.offset);
        EXPECT_EQ (up.isVisible(), s.arrows);
        EXPECT_EQ (down.isVisible(), s.arrows);
        EXPECT_EQ (k.getKeyStartPosition (0), s.keyZeroAt);
    }

    k.resized();
    EXPECT_TRUE (up.isVisible()) << "the next layout at the same size shows the arrows again";
    EXPECT_EQ (k.getKeyStartPosition (0), 12);
}

TEST_F (OnScreenKeyboard, WhenTheWholeRangeFitsNoArrowIsShown)
{
    QM_MidiKeyboardComponent k (state);
    // Wider than the 1200 pixels that the 75 white keys need at 16 pixels each.
    k.setSize (1300, 100);

    EXPECT_EQ (k.getLowestVisibleKey(), 0.0f);
    EXPECT_FALSE (k.getScrollUpButton().isVisible());
    EXPECT_FALSE (k.getScrollDownButton().isVisible());
    EXPECT_EQ (k.getKeyStartPosition (0), 0);
}

TEST_F (OnScreenKeyboard, MouseWheelScrollsAndSendsAChangeOnEveryNewKey)
{
    QM_MidiKeyboardComponent k (state);
    k.setSize (400, 100);

    struct Counter : juce::ChangeListener
    {
        int count = 0;
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    } counter;
    k.addChangeListener (&counter);

    const auto before = k.getLowestVisibleKey();
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 0.25f;   // a quarter turn up: 4 keys of 16 pixels up
    k.mouseWheelMove (makeMouseEvent (k, { 100.0f, 50.0f }), wheel);

    EXPECT_EQ (k.getLowestVisibleKey(), before + 4.0f);
    // Change messages are delivered later and several can merge into one, so the test waits and
    // asks only for at least one.
    EXPECT_TRUE (pumpUntil ([&] { return counter.count > 0; }));
    // The counter is destroyed before the keyboard, so it must not stay registered.
    k.removeChangeListener (&counter);
}

TEST_F (OnScreenKeyboard, ComputerKeysPlayFromNote72AndModifiersBlockThem)
{
    ScriptedKeyboard k (state);
    k.setSize (1008, 137);

    // The cases run on one keyboard and share its state: on and off list only what changes against
    // the case before. A blocking modifier releases a held key, and letting go of it plays the key
    // again. Notes are expected from the highest down, so ";" (88) comes before "w" (73).
    struct Case { const char* what; std::vector<int> keys; bool modifiers; std::vector<int> on, off; };
    const Case cases[] = {
        { "a pressed",                { 'a' },      false, { 72 },     {} },
        { "a held, Shift pressed",    { 'a' },      true,  {},         { 72 } },
        { "a held, Shift released",   { 'a' },      false, { 72 },     {} },
        { "a released",               {},           false, {},         { 72 } },
        { "Shift held, a pressed",    { 'a' },      true,  {},         {} },
        { "Shift released",           { 'a' },      false, { 72 },     {} },
        { "w and ; added",            { 'a', 'w', ';' }, false, { 88, 73 }, {} },
        { "all released",             {},           false, {},         { 88, 73, 72 } },
    };

    for (const auto& c : cases)
    {
        recorder.events.clear();
        k.keysDown = std::set<int> (c.keys.begin(), c.keys.end());
        k.blockingModifiers = c.modifiers;

        // The return value tells whether the call changed any note, which is why it must be false
        // while a modifier blocks a newly pressed key.
        const auto used = k.keyStateChanged (true);

        EXPECT_EQ (recorder.notesOn(), c.on) << c.what;
        EXPECT_EQ (recorder.notesOff(), c.off) << c.what;
        EXPECT_EQ (used, ! (c.on.empty() && c.off.empty())) << c.what;

        for (const auto& e : recorder.events)
        {
            EXPECT_EQ (e.channel, 1) << c.what;
            // Computer keys have no touch strength: they play at full velocity and release at
            // zero.
            EXPECT_EQ (e.velocity, e.on ? 1.0f : 0.0f) << c.what;
        }
    }
}

TEST_F (OnScreenKeyboard, LosingTheFocusReleasesEverythingItHolds)
{
    ScriptedKeyboard k (state);
    k.setSize (1008, 137);

    k.keysDown = { 'a', 'k' };
    k.keyStateChanged (true);
    // At y = 130 the point lies below the black keys, which end at 96, so it hits the white key
    // for certain.
    const auto c4 = k.getKeyRectangle (60).toFloat().getCentre().withY (130.0f);
    k.mouseDown (makeMouseEvent (k, c4));
    // "a" plays 72 and "k" the octave above it, 84; the mouse adds 60 afterwards.
    ASSERT_EQ (recorder.notesOn(), (std::vector<int> { 84, 72, 60 }));

    k.focusLost (juce::Component::focusChangedDirectly);

    EXPECT_EQ (recorder.notesOff(), (std::vector<int> { 84, 72, 60 }));
    // The mask 0xffff covers all 16 channels.
    EXPECT_FALSE (state.isNoteOnForChannels (0xffff, 60));
}

TEST_F (OnScreenKeyboard, VelocityGrowsTowardsTheFrontOfTheKey)
{
    QM_MidiKeyboardComponent k (state);
    k.setSize (1008, 137);
    const auto c4 = k.getKeyRectangle (60);   // no black key over its left part
    const auto bb = k.getKeyRectangle (70);

    // Velocity is the depth of the press within the key's own length. On a white key of 137
    // pixels, y = 136 gives 0.99 and y = 2 gives 0.015. On a black key of 96 pixels, y = 95 gives
    // 0.99. At y = 100, below the black key, the white key 69 gets 100 / 137 = 0.73.
    struct Case { juce::Point<int> at; int note; float lo, hi; };
    const Case cases[] = {
        { { c4.getX() + 3, 136 }, 60, 0.98f, 1.0f },
        { { c4.getX() + 3, 2 },   60, 0.0f,  0.02f },
        { { c4.getX() + 3, 0 },   60, 1.0f / 127.0f, 1.0f / 127.0f },   // the top edge still plays, softly
        { { bb.getCentreX(), 95 }, 70, 0.97f, 1.0f },
        { { bb.getX() + 1, 100 }, 69, 0.7f, 0.75f },   // below the black key: the white key under it
    };

    for (const auto& c : cases)
    {
        recorder.events.clear();
        const auto at = c.at.toFloat();
        k.mouseDown (makeMouseEvent (k, at));
        k.mouseUp (makeMouseEvent (k, at, {}, at));

        // Exactly one press and one release; the lines below index both events.
        ASSERT_EQ (recorder.events.size(), 2u);
        EXPECT_EQ (recorder.events[0].note, c.note);
        EXPECT_GE (recorder.events[0].velocity, c.lo);
        EXPECT_LE (recorder.events[0].velocity, c.hi);
        EXPECT_FALSE (recorder.events[1].on);
    }

    recorder.events.clear();
    // Beyond the right edge there is no key, so the press plays nothing.
    k.mouseDown (makeMouseEvent (k, { 2000.0f, 50.0f }));
    EXPECT_TRUE (recorder.events.empty());
}

TEST_F (OnScreenKeyboard, PointersHoldTheirOwnNotes)
{
    ScriptedKeyboard k (state);
    k.setSize (1008, 137);
    const auto bottomOf = [&] (int note) { return k.getKeyRectangle (note).toFloat().getCentre().withY (130.0f); };

    // The last argument is the number of the pointer. Two pointers press the same key, and the key
    // may be released only when neither holds it any more.
    k.updatePointer (bottomOf (60), true, 0);
    k.updatePointer (bottomOf (60), true, 3);
    k.updatePointer (bottomOf (62), true, 10);   // no such pointer
    EXPECT_EQ (recorder.notesOn(), (std::vector<int> { 60, 60 })) << "each press plays";

    k.updatePointer (bottomOf (60), false, 0);
    EXPECT_TRUE (recorder.notesOff().empty()) << "the other pointer still holds the key";
    k.updatePointer (bottomOf (60), false, 3);
    EXPECT_EQ (recorder.notesOff(), (std::vector<int> { 60 }));

    recorder.events.clear();
    k.mouseDown (makeMouseEvent (k, bottomOf (60)));
    k.mouseDrag (makeMouseEvent (k, bottomOf (62), leftButton(), bottomOf (60)));
    k.mouseDrag (makeMouseEvent (k, bottomOf (64), leftButton(), bottomOf (60)));
    // Off the keyboard there is no key to enter, so this drag only releases 64, and the mouse-up
    // after it adds no event.
    k.mouseDrag (makeMouseEvent (k, { 2000.0f, 130.0f }, leftButton(), bottomOf (60)));
    k.mouseUp (makeMouseEvent (k, { 2000.0f, 130.0f }, {}, bottomOf (60)));
    EXPECT_EQ (recorder.notesOn(), (std::vector<int> { 60, 62, 64 })) << "dragging plays each key it enters";
    EXPECT_EQ (recorder.notesOff(), (std::vector<int> { 60, 62, 64 })) << "and releases each key it leaves";
}

TEST_F (OnScreenKeyboard, NotesFromElsewhereShowAtTheNextStateCheck)
{
    QM_MidiKeyboardComponent k (state);
    k.setSize (1008, 137);

    // The note is put straight into the state, on a channel other than the keyboard's own channel
    // 1. The drawing follows only when the timer compares the state again.
    state.noteOn (5, 64, 0.5f);   // from a host, the XY pad or MIDI input
    EXPECT_FALSE (k.isKeyDrawnDown (64));
    // Called by hand so that the check does not have to wait for the timer.
    k.timerCallback();
    EXPECT_TRUE (k.isKeyDrawnDown (64));

    state.noteOff (5, 64, 0.0f);
    EXPECT_TRUE (pumpUntil ([&] { return ! k.isKeyDrawnDown (64); }))
        << "the running timer catches up on its own";
}

TEST_F (OnScreenKeyboard, ALookAndFeelChangeResetsTheWhiteKeyColour)
{
    QM_MidiKeyboardComponent k (state);
    // Read from the look and feel itself, as the reference for the colour after the reset.
    const auto standard = juce::LookAndFeel::getDefaultLookAndFeel().findColour (QM_MidiKeyboardComponent::whiteNoteColourId);

    k.setColour (QM_MidiKeyboardComponent::whiteNoteColourId, juce::Colours::orange);   // as the synth editor sets it
    EXPECT_EQ (k.findColour (QM_MidiKeyboardComponent::whiteNoteColourId), juce::Colours::orange);

    // A colour set on a component normally outlives a change of look and feel; this keyboard has
    // to replace it with the standard one.
    k.sendLookAndFeelChange();
    EXPECT_EQ (k.findColour (QM_MidiKeyboardComponent::whiteNoteColourId), standard);
}

TEST_F (OnScreenKeyboard, PressedKeysAreDrawnInTheKeyDownColour)
{
    QM_MidiKeyboardComponent k (state);
    k.setSize (1008, 137);
    state.noteOn (1, 60, 1.0f);
    state.noteOn (1, 61, 1.0f);

    const auto image = render (k);
    const auto white = k.findColour (QM_MidiKeyboardComponent::whiteNoteColourId);
    const auto pressed = k.findColour (QM_MidiKeyboardComponent::keyDownOverlayColourId);
    const auto black = k.findColour (QM_MidiKeyboardComponent::blackNoteColourId);

    // y = 110 lies below the black keys, which end at 96, so the sample shows the white key alone.
    const auto lowerMiddle = [&] (int note) { return k.getKeyRectangle (note).getCentre().withY (110); };
    const auto blackMiddle = [&] (int note) { return k.getKeyRectangle (note).getCentre(); };

    const auto down = image.getPixelAt (lowerMiddle (60).x, lowerMiddle (60).y);
    const auto up = image.getPixelAt (lowerMiddle (62).x, lowerMiddle (62).y);
    // The checks ask which colour is nearer and not for equality, so shading over the keys does
    // not break them. Keys 62 and 63 are not played and serve as the references.
    EXPECT_LT (pixels::distance (down, pressed), pixels::distance (down, white));
    EXPECT_LT (pixels::distance (up, white), pixels::distance (up, pressed));

    const auto blackDown = image.getPixelAt (blackMiddle (61).x, blackMiddle (61).y);
    const auto blackUp = image.getPixelAt (blackMiddle (63).x, blackMiddle (63).y);
    EXPECT_GT (pixels::distance (blackDown, blackUp), 25) << "a held black key stands out";
    EXPECT_LT (pixels::distance (blackDown, black.overlaidWith (pressed)), pixels::distance (blackUp, black.overlaidWith (pressed)));

    // The octave number is the note divided by 12, minus 2: 60 gives 3 and 48 gives 2. Note 62 is
    // a D and carries no text.
    EXPECT_EQ (k.getWhiteNoteText (60), "C3");
    EXPECT_EQ (k.getWhiteNoteText (48), "C2");
    EXPECT_EQ (k.getWhiteNoteText (62), "");
}
} // namespace
