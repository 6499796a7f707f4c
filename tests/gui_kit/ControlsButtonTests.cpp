/*
 * Presses and releases a QM_Button, by calling its mouse handlers or by clicking in a real window,
 * and follows the effect on a MidiParam and on the host that records it. The value and the gesture
 * state of the parameter are checked right after an event, while the host's records are read after
 * the message loop has been pumped. Each press that changes the value must open one gesture and
 * the release must close it; right clicks and clicks while learning must open none. Other tests
 * cover the colours, the square style and the learning glow.
 */
#include "support/ControlsTestSupport.h"
#include "support/RealMouseEvents.h"

#include "gui_kit/controls/QM_Button.h"

using namespace fervor::test;

namespace
{
/** Records the learn menu instead of opening a window. */
struct MenuRecordingButton : public QM_Button
{
    using QM_Button::QM_Button;
    // The iterator stays on the top level of the menu. Ids pile up over several menus, as nothing
    // clears the array, so the tests ask whether an id is contained and use menusShown to count.
    void showLearnMenu (juce::PopupMenu menu) override
    {
        ++menusShown;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            ids.add (it.getItem().itemID);
    }
    int menusShown = 0;
    juce::Array<int> ids;
};

struct ControlsButton : public ::testing::Test
{
    void SetUp() override { ensureStyleSheet(); }

    RecordingHost host;

    // The release carries no modifiers here, which differs from what the framework delivers. Tests
    // that depend on the modifiers of the release use clickAsDelivered or a real window instead.
    void click (QM_Button& b, int mods = juce::ModifierKeys::leftButtonModifier)
    {
        b.mouseDown (makeMouseEvent (b, { 5.0f, 5.0f }, juce::ModifierKeys (mods)));
        b.mouseUp (makeMouseEvent (b, { 5.0f, 5.0f }, juce::ModifierKeys(), juce::Point<float> (5.0f, 5.0f)));
    }
};

TEST_F (ControlsButton, ToggleGoesToZeroFromAnyNonZeroValue)
{
    auto& p = host.add ("Enabled");
    QM_Button b (&p);
    b.setBounds (0, 0, 40, 20);

    // Starting at 0.3 tells this rule from one that rounds or jumps to the far end: the first
    // click gives 0, and only the next one, starting from zero, gives 1.
    p.setNormalisedValue (0.3f, false, 0.0);
    click (b);
    EXPECT_EQ (p.getNormalisedValue(), 0.0f);
    click (b);
    EXPECT_EQ (p.getNormalisedValue(), 1.0f);
    EXPECT_FALSE (p.isInGesture());

    // The wait also ends when there are more than two gesture ends, so the exact comparisons after
    // it can report a surplus.
    pumpUntil ([&] { return host.gestureEnds >= 2; }, 1000);
    EXPECT_EQ (host.gestureBegins, 2);
    EXPECT_EQ (host.gestureEnds, 2);
}

TEST_F (ControlsButton, GestureStaysOpenWhileHeld)
{
    auto& p = host.add ("Bypass");
    QM_Button b (&p);
    b.setBounds (0, 0, 40, 20);
    // Press and release are sent separately so that the open gesture can be seen between them.
    b.mouseDown (makeMouseEvent (b, { 5.0f, 5.0f }));
    EXPECT_TRUE (p.isInGesture());
    b.mouseUp (makeMouseEvent (b, { 5.0f, 5.0f }, juce::ModifierKeys(), juce::Point<float> (5.0f, 5.0f)));
    EXPECT_FALSE (p.isInGesture());
}

TEST_F (ControlsButton, MomentaryHoldsOneWhilePressedAndNotifiesOnRelease)
{
    auto& p = host.add ("Trigger");
    p.setMidiMode (MidiParam::held);
    QM_Button b (&p);
    b.setBounds (0, 0, 40, 20);

    b.mouseDown (makeMouseEvent (b, { 5.0f, 5.0f }));
    EXPECT_EQ (p.getPlainValue(), 1.0f);
    EXPECT_TRUE (p.isInGesture());

    b.mouseUp (makeMouseEvent (b, { 5.0f, 5.0f }, juce::ModifierKeys(), juce::Point<float> (5.0f, 5.0f)));
    EXPECT_EQ (p.getPlainValue(), 0.0f);
    // The test for an empty list is needed because getLast() on an empty juce::Array returns a
    // default value, here 0.0f, and the wait would succeed before the host had heard anything.
    EXPECT_TRUE (pumpUntil ([&] { return ! host.values.isEmpty() && host.values.getLast() == 0.0f; }, 1000));
    EXPECT_FALSE (p.isInGesture());
    EXPECT_TRUE (pumpUntil ([&] { return host.gestureEnds == 1; }, 1000));

    // A press on a momentary parameter that is already on toggles it off like a switch.
    p.setNormalisedValue (1.0f, false, 0.0);
    // The press takes the value from 1 to 0 and the release must not raise it again. This is the
    // second gesture of the test, hence the totals of 2 below.
    click (b);
    EXPECT_EQ (p.getPlainValue(), 0.0f);
    EXPECT_FALSE (p.isInGesture()) << "the gesture of a toggling press is closed on release";
    EXPECT_TRUE (pumpUntil ([&] { return host.gestureEnds == 2; }, 1000));
    EXPECT_EQ (host.gestureBegins, 2);
}

TEST_F (ControlsButton, RightClickLeavesTheValue)
{
    auto& p = host.add ("Mute");
    MenuRecordingButton b (&p);
    b.setBounds (0, 0, 40, 20);
    // Only the press is sent, so the menu must come from mouseDown. The ids 221 and 222 are those
    // of "Add Midi Trigger" and "Clear Shortcuts" in the slider's learn menu.
    b.mouseDown (makeMouseEvent (b, { 5.0f, 5.0f }, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
    EXPECT_EQ (p.getPlainValue(), 0.0f);
    EXPECT_FALSE (p.isInGesture());
    EXPECT_EQ (b.menusShown, 1);
    EXPECT_TRUE (b.ids.contains (221));
    EXPECT_TRUE (b.ids.contains (222));

    // A click while learning re-arms learning and leaves the value.
    p.startLearning();
    b.mouseDown (makeMouseEvent (b, { 5.0f, 5.0f }));
    EXPECT_EQ (p.getPlainValue(), 0.0f);
    EXPECT_TRUE (p.isLearning());
    p.clearMap();
}

// The framework hands mouse-up the modifiers of the released button, so a right click reaches
// both mouseDown and mouseUp as a popup click: the press alone opens the menu.
TEST_F (ControlsButton, RightClickAsTheFrameworkDeliversItOpensOneMenu)
{
    auto& p = host.add ("Mute");
    MenuRecordingButton b (&p);
    b.setBounds (0, 0, 40, 20);

    clickAsDelivered (b, { 5.0f, 5.0f }, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (b.menusShown, 1);
    EXPECT_EQ (p.getPlainValue(), 0.0f);
    EXPECT_FALSE (p.isInGesture());

    clickAsDelivered (b, { 5.0f, 5.0f }, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (b.menusShown, 2) << "one menu per right click";

    // The left click after it still toggles once and closes its gesture.
    clickAsDelivered (b, { 5.0f, 5.0f }, leftButton());
    EXPECT_EQ (p.getPlainValue(), 1.0f);
    EXPECT_FALSE (p.isInGesture());
    EXPECT_EQ (b.menusShown, 2);
    // A fixed wait is used instead of waiting for a count of one, so that surplus gestures from
    // the right clicks would have time to arrive and break the exact counts.
    pumpFor (20);
    EXPECT_EQ (host.gestureBegins, 1);
    EXPECT_EQ (host.gestureEnds, 1);
}

TEST_F (ControlsButton, ClicksThroughTheWindowOpenOneMenuAndToggleOnce)
{
    auto& p = host.add ("Mute");
    MenuRecordingButton b (&p);
    b.setSize (40, 20);
    // The window object is declared after the button and is therefore destroyed first, while the
    // button it shows still exists.
    OnDesktop window (b);
    if (! window.onDesktop())
        GTEST_SKIP() << "no display to put the button on";

    const juce::Point<float> at (20.0f, 10.0f);
    const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);

    window.click (at, right);
    EXPECT_EQ (b.menusShown, 1) << "one right click, one menu";
    EXPECT_TRUE (b.ids.contains (221));
    EXPECT_EQ (p.getPlainValue(), 0.0f);
    EXPECT_FALSE (p.isInGesture());

    window.click (at, right);
    EXPECT_EQ (b.menusShown, 2);

    window.click (at, leftButton());
    EXPECT_EQ (p.getPlainValue(), 1.0f);
    EXPECT_FALSE (p.isInGesture());
    window.click (at, leftButton());
    EXPECT_EQ (p.getPlainValue(), 0.0f);
    EXPECT_EQ (b.menusShown, 2);
    EXPECT_TRUE (pumpUntil ([&] { return host.gestureEnds >= 2; }, 1000));
    EXPECT_EQ (host.gestureBegins, 2);
    EXPECT_EQ (host.gestureEnds, 2);

    // A momentary parameter is held at one from the press to the release.
    p.setMidiMode (MidiParam::held);
    // The mode was changed with the button already built and in use, so it has to take effect at
    // the next press.
    window.press (at, leftButton());
    EXPECT_EQ (p.getPlainValue(), 1.0f);
    EXPECT_TRUE (p.isInGesture());
    window.release (at);
    EXPECT_EQ (p.getPlainValue(), 0.0f);
    EXPECT_FALSE (p.isInGesture());

    // While learning, a click (either button) re-arms learning once and opens no menu.
    p.startLearning();
    window.click (at, right);
    window.click (at, leftButton());
    EXPECT_TRUE (p.isLearning());
    EXPECT_EQ (p.getPlainValue(), 0.0f);
    EXPECT_FALSE (p.isInGesture());
    EXPECT_EQ (b.menusShown, 2);
    p.clearMap();
}

TEST_F (ControlsButton, DisabledButtonOrParentIgnoresPresses)
{
    auto& p = host.add ("Solo");
    juce::Component parent;
    QM_Button b (&p);
    parent.addAndMakeVisible (b);
    b.setBounds (0, 0, 40, 20);

    // The button's own flag stays set here. juce::Component::isEnabled() is also false when a
    // parent is disabled, which is what makes the button ignore the click; the second half
    // disables the button itself under an enabled parent.
    parent.setEnabled (false);
    click (b);
    EXPECT_EQ (p.getPlainValue(), 0.0f);

    parent.setEnabled (true);
    b.setEnabled (false);
    click (b);
    EXPECT_EQ (p.getPlainValue(), 0.0f);
}

TEST_F (ControlsButton, ContentColourFollowsTheScheme)
{
    auto& p = host.add ("Live");
    QM_Button b (&p);
    auto& sheet = ensureStyleSheet(); // the default after the shared data made its own

    // The sheet is the shared default and outlives this test, so its scheme is kept here and put
    // back at the end.
    const auto seed = sheet.seedColour;
    const auto sat = sheet.saturation, accent = sheet.accentSaturation;

    sheet.setColourScheme (juce::Colour (0.1f, 0.5f, 0.2f, 1.0f), 0.2f, 0.0f);
    EXPECT_FALSE (isLightScheme());
    EXPECT_FLOAT_EQ (b.getContentColour (false, false, {}).getBrightness(), 1.0f);

    sheet.setColourScheme (juce::Colour (0.1f, 0.5f, 0.9f, 1.0f), 0.2f, 0.0f);
    EXPECT_TRUE (isLightScheme());
    // The tolerance covers the 8-bit channels of juce::Colour: 0.25 * 255 = 63.75 can be held only
    // as 63 or 64, which read back as about 0.247 or 0.251.
    EXPECT_NEAR (b.getContentColour (false, false, {}).getBrightness(), 0.25f, 0.005f);

    // The checks above are EXPECTs, which carry on after a failure. An ASSERT would return early
    // and leave the changed scheme to later tests.
    sheet.setColourScheme (seed, sat, accent);
}

TEST_F (ControlsButton, SquareStyleSetsTheProperty)
{
    auto& p = host.add ("Sidechain");
    QM_Button b (&p);
    EXPECT_EQ (b.style, 12);
    b.setSquareStyle();
    EXPECT_EQ (b.style, 3);
    // A property that was never set reads as a void var, which converts to false, so this also
    // fails if the property is missing.
    EXPECT_TRUE ((bool) b.getProperties()["square"]);
}

TEST_F (ControlsButton, GlowShowsLearning)
{
    auto& p = host.add ("Hold");
    QM_Button b (&p);
    EXPECT_EQ (b.getGlowRadius(), 0.0f);
    p.startLearning();
    // The test calls refresh() itself after each change of the learning state, so it needs no
    // message loop or timer before reading the glow.
    b.refresh();
    EXPECT_EQ (b.getGlowRadius(), 3.0f);
    EXPECT_EQ (b.getGlowColour(), juce::Colour (0xff008000));
    p.clearMap();
    b.refresh();
    EXPECT_EQ (b.getGlowRadius(), 0.0f);
}
} // namespace
