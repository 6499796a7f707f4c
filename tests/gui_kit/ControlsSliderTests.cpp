/*
 * Sends hand-made mouse events and editor text straight to a QM_Slider and reads the outcome back
 * from the parameter it is bound to, or from its label, timer and glow. A bar turns the press
 * position into a value by its size, so bounds are set before a press. A plain press opens a
 * gesture on the parameter and the release closes it, which is why the two are paired. Effects
 * that arrive through the message loop are waited for with pumpFor or pumpUntil. The last test
 * renders the knob under substituted display lists and compares the images.
 */
#include "support/ControlsTestSupport.h"

#include "gui_kit/ScreenAreas.h"
#include "gui_kit/controls/QM_Slider.h"
#include "params/ParameterAutomator.h"
#include "support/GuiKitTestSupport.h"

using namespace fervor::test;

namespace
{
// The tests declare the parameter, or the host that owns it, before the slider. Locals are
// destroyed in reverse order, so the slider goes first and never points at a dead parameter; keep
// that order in new tests.
struct ControlsSlider : public ::testing::Test
{
    void SetUp() override { ensureStyleSheet(); }

    // The constructor is given 0..1 whatever the arguments are; any other range is put in
    // afterwards by setRange. With the default arguments that call is skipped, so plain and
    // normalised values are the same number.
    static std::unique_ptr<MidiParam> makeParam (const juce::String& name, float lo = 0.0f, float hi = 1.0f)
    {
        auto p = std::make_unique<MidiParam> (name, juce::NormalisableRange<float> (0.0f, 1.0f));
        if (lo != 0.0f || hi != 1.0f)
            p->setRange (lo, hi);
        return p;
    }

    static void press (QM_Slider& s, juce::Point<float> at, int mods = 0)
    {
        s.mouseDown (makeMouseEvent (s, at, leftButton (mods)));
    }

    // The event carries both the current point and the point of the press, so a relative drag has
    // a travel to work with: from (25, 10) to (55, 10) is 30 pixels. Call press with the same
    // start first, as a real mouse would.
    static void drag (QM_Slider& s, juce::Point<float> from, juce::Point<float> to, int mods = 0)
    {
        s.mouseDrag (makeMouseEvent (s, to, leftButton (mods), from));
    }

    static void release (QM_Slider& s, juce::Point<float> at)
    {
        s.mouseUp (makeMouseEvent (s, at, juce::ModifierKeys(), at));
    }
};

TEST_F (ControlsSlider, KnobDragsRelativelyAndFineDragDividesByTen)
{
    struct Case { int mods; float expected; };
    // Shift and alt each select the fine drag. The plain drag goes from 0.2 to the top, a move of
    // 0.8; the fine one moves a tenth of that, 0.08, and ends at 0.28.
    for (auto c : { Case { 0, 1.0f }, Case { juce::ModifierKeys::shiftModifier, 0.28f },
                    Case { juce::ModifierKeys::altModifier, 0.28f } })
    {
        auto p = makeParam ("Cutoff");
        p->setNormalisedValue (0.2f, false, 0.0);
        QM_Slider s (p.get());
        s.setBounds (0, 0, 60, 60);

        const juce::Point<float> start (30.0f, 30.0f);
        press (s, start, c.mods);
        EXPECT_NEAR (p->getNormalisedValue(), 0.2f, 1.0e-6f) << "a press on a knob leaves the value";
        EXPECT_TRUE (p->isInGesture());

        // Right and up both raise the value, and the pointer ends far outside the 60 x 60 knob, so
        // the drag must not depend on staying within the bounds.
        drag (s, start, start + juce::Point<float> (150.0f, -150.0f), c.mods);
        EXPECT_NEAR (p->getNormalisedValue(), c.expected, 1.0e-5f);

        release (s, start);
        EXPECT_FALSE (p->isInGesture());
    }
}

TEST_F (ControlsSlider, WideBarJumpsToClickAndGestureEndsOnRelease)
{
    auto p = makeParam ("Mix");
    QM_Slider s (p.get());
    s.setBounds (0, 0, 100, 20);

    press (s, { 25.0f, 10.0f });
    // A horizontal bar takes the press position as its value: 25 of 100 pixels is 0.25, without
    // any drag.
    EXPECT_NEAR (p->getNormalisedValue(), 0.25f, 1.0e-6f);
    EXPECT_TRUE (p->isInGesture());
    release (s, { 25.0f, 10.0f });
    EXPECT_FALSE (p->isInGesture());
}

TEST_F (ControlsSlider, DragDirectionFollowsShapeAndStyle)
{
    // Vertical values count from the bottom, 1 - y / h: 1 - 15/60 = 0.75, 1 - 40/100 = 0.6 and 1 -
    // 5/20 = 0.75. The x positions are chosen to give other results if the width were used by
    // mistake: 0, 0.25 and 0.9.
    struct Case { int w, h, style; juce::Point<float> at; float expected; };
    const Case cases[] = {
        { 40, 60, 7, { 0.0f, 15.0f }, 0.75f },  // 1.5 x taller: vertical drag (paints as a knob)
        { 20, 100, 7, { 5.0f, 40.0f }, 0.6f },  // tall bar
        { 100, 20, 1, { 90.0f, 5.0f }, 0.75f }, // style 1 is vertical whatever its shape
    };

    for (const auto& c : cases)
    {
        auto p = makeParam ("Level");
        QM_Slider s (p.get());
        // The style is set before the bounds and the press, so both already see it.
        s.style = c.style;
        s.setBounds (0, 0, c.w, c.h);
        press (s, c.at);
        EXPECT_NEAR (p->getNormalisedValue(), c.expected, 1.0e-5f) << c.w << "x" << c.h << " style " << c.style;
        release (s, c.at);
    }
}

TEST_F (ControlsSlider, ForceKnobMakesABarDragRelatively)
{
    auto p = makeParam ("Q");
    p->setNormalisedValue (0.5f, false, 0.0);
    QM_Slider s (p.get());
    // At 100 x 20 this would be a bar and the press would jump to 0.25. As a knob it stays at 0.5,
    // and the 30 pixel drag to the right then adds 0.1.
    s.forceKnob = true;
    s.setBounds (0, 0, 100, 20);
    press (s, { 25.0f, 10.0f });
    EXPECT_NEAR (p->getNormalisedValue(), 0.5f, 1.0e-6f);
    drag (s, { 25.0f, 10.0f }, { 55.0f, 10.0f });
    EXPECT_NEAR (p->getNormalisedValue(), 0.6f, 1.0e-5f);
    release (s, { 55.0f, 10.0f });
}

TEST_F (ControlsSlider, ShortSliderGrowsToFourteenPixels)
{
    QM_Slider s;
    // Only the height changes: the top edge stays at 6 and the bottom moves from 16 to 20.
    s.setBounds (5, 6, 80, 10);
    EXPECT_EQ (s.getBounds(), juce::Rectangle<int> (5, 6, 80, 14));
}

TEST_F (ControlsSlider, DoubleClickResetsToUnskewedDefaultInsideAGesture)
{
    RecordingHost host;
    auto& p = host.add ("Freq");
    p.setRange (20.0f, 20000.0f);
    p.setSkewForCentre (1000.0f);
    // The default is handed over as 0.5 in skewed terms, so the reset has to convert it with
    // removeSkew before storing it as the normalised value.
    p.setDefaultValue (0.5f, true);
    p.setNormalisedValue (0.9f, false, 0.0);

    QM_Slider s (&p);
    s.setBounds (0, 0, 60, 60);
    s.mouseDoubleClick (makeMouseEvent (s, { 30.0f, 30.0f }));

    EXPECT_NEAR (p.getNormalisedValue(), p.removeSkew (0.5f), 1.0e-5f);
    // Guards the check above: if the skew had no effect here, a reset that stored 0.5 unconverted
    // would pass as well.
    EXPECT_GT (std::abs (p.removeSkew (0.5f) - 0.5f), 0.01f);
    EXPECT_FALSE (p.isInGesture());
    // The host hears of the gesture through the message loop, so the counts are read after
    // pumping. Exactly one begin and one end means that the reset was wrapped in a single gesture.
    pumpUntil ([&] { return host.gestureEnds > 0; }, 1000);
    EXPECT_EQ (host.gestureBegins, 1);
    EXPECT_EQ (host.gestureEnds, 1);
}

TEST_F (ControlsSlider, TypedValuesAreStoredOrIgnored)
{
    // With the extra text ":1" the typed number is a ratio r, stored as 1 - 1/r: 4 gives 1 - 1/4 =
    // 0.75. For 0 that would divide by zero. Starting from 2 tells an ignored entry, which leaves
    // 2, from an empty one, which stores 0.
    struct Case { const char* text; const char* extra; float expectedPlain; };
    const Case cases[] = {
        { "4", ":1", 0.75f },
        { "4", "", 4.0f },
        { "4 ms", "", 2.0f },   // ignored: the value stays at 2
        { "", "", 0.0f },       // empty counts as 0
        { "0", ":1", 2.0f },    // a ratio of 0 has no stored form: ignored
    };

    for (const auto& c : cases)
    {
        auto p = makeParam ("Ratio", 0.0f, 10.0f);
        p->setExtraText (c.extra);
        p->setPlainValue (2.0f);
        QM_Slider s (p.get());
        juce::TextEditor editor;
        editor.setText (c.text);
        // Calls the callback directly with a separate editor and no label, so the text is read
        // from the editor argument and no label has to be open.
        s.editorHidden (nullptr, editor);
        EXPECT_NEAR (p->getPlainValue(), c.expectedPlain, 1.0e-5f) << "'" << c.text << "' " << c.extra;
    }
}

TEST_F (ControlsSlider, CtrlClickOpensTheLabelEditorWithThePlainValue)
{
    auto p = makeParam ("Gain", -12.0f, 12.0f);
    p->setPlainValue (3.5f);
    QM_Slider s (p.get());
    s.setBounds (0, 0, 60, 60);
    s.setVisible (true);
    ASSERT_NE (s.getNameLabel(), nullptr);

    // Ctrl turns the press into a request to type a value. No gesture is opened for it, so no
    // release follows here.
    press (s, { 30.0f, 30.0f }, juce::ModifierKeys::ctrlModifier);
    ASSERT_NE (s.getNameLabel()->getCurrentTextEditor(), nullptr);
    EXPECT_EQ (s.getNameLabel()->getCurrentTextEditor()->getText(), "3.5");
    EXPECT_FALSE (p->isInGesture());

    s.getNameLabel()->getCurrentTextEditor()->setText ("-6");
    // Passing false keeps the typed text instead of discarding it. The editor is deleted by this
    // call, so it is fetched from the label again each time and not held in a variable.
    s.getNameLabel()->hideEditor (false);
    EXPECT_NEAR (p->getPlainValue(), -6.0f, 1.0e-5f);
}

TEST_F (ControlsSlider, SliderWithoutParameterEditsItsPlaceholder)
{
    QM_Slider s;
    EXPECT_EQ (s.getName(), "none");
    ASSERT_NE (s.getParam(), nullptr);
    s.setBounds (0, 0, 100, 20);
    // Without a parameter the slider supplies one of its own, named "none", so mouse handling
    // needs no null check: 80 of 100 pixels stores 0.8 there.
    press (s, { 80.0f, 10.0f });
    EXPECT_NEAR (s.getParam()->getNormalisedValue(), 0.8f, 1.0e-6f);
    release (s, { 80.0f, 10.0f });
}

TEST_F (ControlsSlider, NewParameterIsFollowed)
{
    RecordingHost host;
    auto& first = host.add ("First");
    auto& second = host.add ("Second");
    second.setRange (0.0f, 100.0f);

    QM_Slider s (&first);
    s.setBounds (0, 0, 100, 20);
    s.setVisible (true);

    s.setParam (&first); // same parameter: nothing happens
    EXPECT_EQ (s.getParam(), &first);

    s.setParam (&second);
    EXPECT_EQ (s.getParam(), &second);

    press (s, { 50.0f, 10.0f });
    release (s, { 50.0f, 10.0f });
    // The press at the middle gives 0.5, which is 50 in the range 0..100. The first parameter
    // staying at 0 shows that the slider has let go of it.
    EXPECT_NEAR (second.getPlainValue(), 50.0f, 1.0e-3f);
    EXPECT_NEAR (first.getPlainValue(), 0.0f, 1.0e-6f);

    // Host automation of the new parameter reaches the label.
    second.setValueNotifyingHost (0.25f);
    pumpFor (50);
    EXPECT_EQ (s.getNameLabel()->getText(), "25 ");
}

TEST_F (ControlsSlider, FollowsARunningAutomationAndRestsWithoutOne)
{
    auto p = makeParam ("Cutoff");
    QM_Slider s (p.get());
    pumpFor (50);
    EXPECT_FALSE (s.isTimerRunning()) << "nothing ticks at rest";

    // An automation's step reaches the slider as a change of its parameter.
    p->getAutomator()->setRunning (true);
    // The change of value is what wakes the slider's timer while an automation runs. When the
    // automation stops, no further change is sent: the timer has to notice by itself and stop.
    p->setValueInCurrentRange (0.4f);
    ASSERT_TRUE (pumpUntil ([&] { return s.isTimerRunning(); }));

    p->getAutomator()->setRunning (false);
    EXPECT_TRUE (pumpUntil ([&] { return ! s.isTimerRunning(); }));
}

TEST_F (ControlsSlider, GlowShowsLearnState)
{
    auto p = makeParam ("Drive");
    QM_Slider s (p.get());
    EXPECT_EQ (s.getGlowRadius(), 0.0f);

    p->startLearning();
    pumpFor (50);
    s.refresh();
    EXPECT_EQ (s.getGlowRadius(), 3.0f);
    EXPECT_EQ (s.getGlowColour(), juce::Colour (0xff008000));

    p->saveMap (MidiMapEntry (juce::MidiMessage::controllerEvent (1, 7, 64)));
    // Learning glows green while nothing is mapped and orange when a mapping already exists, so
    // the map is saved before learning is started again.
    p->startLearning();
    pumpFor (50);
    s.refresh();
    EXPECT_EQ (s.getGlowColour(), juce::Colour (0xffffa500));

    // Learning is still on from the step above, yet clearing the map takes the glow away as well.
    p->clearMap();
    s.refresh();
    EXPECT_EQ (s.getGlowRadius(), 0.0f);
}

TEST_F (ControlsSlider, LabelFlashesValueThenReturnsToName)
{
    RecordingHost host;
    auto& p = host.add ("Amount");
    QM_Slider s (&p);
    s.setBounds (0, 0, 100, 20);
    s.setVisible (true);
    auto* label = s.getNameLabel();
    ASSERT_NE (label, nullptr);

    p.setValueNotifyingHost (0.123f);
    // Read without pumping, so the label must change within the notifying call itself. The return
    // to the name comes later from a timer and is waited for.
    EXPECT_EQ (label->getText(), "0.12 ");
    EXPECT_TRUE (pumpUntil ([&] { return label->getText() == "Amount"; }, 2500));
}
juce::Displays::Display displayAt (juce::Rectangle<int> area)
{
    // Empty braces zero the fields that are not set below. The user area equals the total area, so
    // either one gives the same centre.
    juce::Displays::Display d {};
    d.isMain = true;
    d.totalArea = d.userArea = area;
    d.scale = 1.0;
    d.dpi = 96.0;
    return d;
}

// The knob's parallax reads the display area through the kit's helper, which falls back to a
// fixed area when no display is reported (the framework's getParentMonitorArea would crash).
TEST_F (ControlsSlider, KnobPaintsWithoutAReportedDisplayAsOnTheFallbackArea)
{
    for (auto size : { juce::Point<int> (80, 90), juce::Point<int> (30, 34) })   // large and small knob
    {
        auto p = makeParam ("Cutoff");
        p->setNormalisedValue (0.65f, false, 0.0);
        QM_Slider s (p.get());
        TestPanel panel (s, size.x, size.y);
        s.setDisplayName ("Cutoff");
        // The label's timer could swap its text between two renders and make the images differ for
        // a reason unrelated to displays, so it is stopped and the text is fixed.
        s.getNameLabel()->stopTimer();
        s.getNameLabel()->setText ("Cutoff", juce::dontSendNotification);

        juce::Image noDisplay, onFallbackArea, litFromLeft, litFromRight;
        {
            // Each substituted display list lives in its own block, so it ends before the next one
            // is set up.
            const ScopedReportedDisplays none ({});
            ASSERT_FALSE (isDisplayAvailable());
            EXPECT_EQ (getMonitorAreaFor (s), fallbackMonitorArea);
            noDisplay = fervor::test::render (panel);
        }
        {
            const ScopedReportedDisplays one (juce::Array<juce::Displays::Display> { displayAt (fallbackMonitorArea) });
            onFallbackArea = fervor::test::render (panel);
        }

        // Displays whose middles lie as far to the left as to the right of the knob: the colour
        // shift (by that distance) is the same, only the knob's light comes from the other side.
        const auto knob = s.getScreenBounds();
        for (auto [image, dx] : { std::pair { &litFromLeft, -150 }, std::pair { &litFromRight, 150 } })
        {
            // A 400 pixel wide display reaches 200 from its middle, so with the middle 150 away
            // the knob's centre is still 50 pixels inside it, on either side.
            const ScopedReportedDisplays one (juce::Array<juce::Displays::Display> {
                displayAt (juce::Rectangle<int> (400, 400).withCentre (knob.getCentre().translated (dx, 0))) });
            *image = fervor::test::render (panel);
        }

        EXPECT_FALSE (fervor::test::isBlank (noDisplay));
        EXPECT_TRUE (fervor::test::sameImages (noDisplay, onFallbackArea))
            << "no display paints as a display of the fallback area";
        EXPECT_FALSE (fervor::test::sameImages (litFromLeft, litFromRight))
            << "the knob's light follows the display area the helper reports";
    }
}
} // namespace
