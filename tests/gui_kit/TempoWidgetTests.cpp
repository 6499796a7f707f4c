/*
 * Drives the tempo widget and its beat display through the play head held in the shared data. Taps
 * and typed text go into the widget, and the tests read the resulting tempo back from the play
 * head; the other way round, a timer tick carries the play head's tempo to the label. Time comes
 * from a variable in the fixture, so tap intervals are exact and nothing waits. The display is
 * tested both as a calculation on a position and as rendered pixels.
 */
#include "support/GuiKitTestSupport.h"
#include "gui_kit/MetronomeWidget.h"
#include "core/MySharedData.h"

namespace
{
    struct TempoTest : public ::testing::Test
    {
        void SetUp() override
        {
            // The fixture holds its own reference for the whole test, so the play head it reads is
            // the one the widget changes.
            shared = getSharedData();
            fervor::test::defaultStyleSheet();
            // Gives every test a known tempo, and makes sure that tempo() finds a value to
            // dereference.
            shared->getPlayHead().setBpm (120.0);
            widget = std::make_unique<MetronomeWidget>();
            // The lambda reads the fixture's now through this, so the widget must be destroyed
            // before the fixture is.
            widget->clock = [this] { return now; };
            widget->setSize (200, 24);
        }

        // The widget goes first, while the shared data is still held.
        void TearDown() override   { widget.reset(); shared.reset(); }

        double tempo() const       { return *shared->getPlayHead().getPositionInfo().getBpm(); }

        void tapAt (double ms)
        {
            now = ms;
            // Ticks before the click, as the running timer would, so a tap that has grown too old
            // is dropped before the new one is counted.
            widget->timerCallback();
            widget->buttonClicked (&widget->getTapButton());
        }

        void type (const juce::String& text)
        {
            // The synchronous notification runs the label's listeners before setText returns, so
            // the tempo can be read straight afterwards.
            widget->getTempoLabel().setText (text, juce::sendNotificationSync);
        }

        std::shared_ptr<MySharedData> shared;
        std::unique_ptr<MetronomeWidget> widget;
        double now = 1000.0;
    };
}

TEST_F (TempoTest, TwoTapsSetTheTempoFromTheirInterval)
{
    struct Case { double interval; double bpm; };

    // The tempo is 60000 divided by the interval in milliseconds: 500 gives 120 and 400 gives 150.
    // An interval of 100 would give 600 and is limited to 300, and 1999 lies just inside the
    // two-second limit and gives about 30.
    for (auto c : { Case { 500.0, 120.0 }, Case { 400.0, 150.0 }, Case { 100.0, 300.0 }, Case { 1999.0, 60000.0 / 1999.0 } })
    {
        // 90 differs from each expected result, so a tap that changes nothing cannot pass for one
        // that does.
        shared->getPlayHead().setBpm (90.0);
        const double start = now + 10000.0;

        tapAt (start);
        EXPECT_TRUE (widget->isTapPending());
        // The first tap only arms the widget: the button turns gold and the tempo stays as it was.
        EXPECT_EQ (widget->getTapButton().findColour (juce::TextButton::buttonColourId), juce::Colour (0xffffd700));
        EXPECT_DOUBLE_EQ (tempo(), 90.0);

        tapAt (start + c.interval);
        EXPECT_FALSE (widget->isTapPending());
        EXPECT_NEAR (tempo(), c.bpm, 1.0e-4) << c.interval;   // stored at single precision
    }
}

TEST_F (TempoTest, ATapOlderThanTwoSecondsExpiresAndTheNextStartsANewPair)
{
    shared->getPlayHead().setBpm (90.0);

    tapAt (5000.0);
    // 2500 ms after the tap and so past the limit. The tick alone must clear the pending state,
    // without another click.
    now = 7500.0;
    widget->timerCallback();
    EXPECT_FALSE (widget->isTapPending());
    EXPECT_EQ (widget->getTapButton().findColour (juce::TextButton::buttonColourId),
               widget->findColour (Palette::panel));

    tapAt (7500.0);
    EXPECT_TRUE (widget->isTapPending());
    // An unchanged tempo shows that the tap at 5000 was not paired with this one; the pair is
    // completed by the tap at 8000, 500 ms later.
    EXPECT_DOUBLE_EQ (tempo(), 90.0);

    tapAt (8000.0);
    EXPECT_NEAR (tempo(), 120.0, 1.0e-4);
}

TEST_F (TempoTest, TypedTempoIsClampedAndTheLabelShowsItsIntegerPart)
{
    struct Case { const char* text; double bpm; const char* shown; };

    // Values are limited to 20 to 300 and surrounding spaces are accepted. The label cuts the
    // fraction off, so 97.5 sets 97.5 but shows 97.
    for (auto c : { Case { "12", 20.0, "20" }, Case { "400", 300.0, "300" }, Case { "97.5", 97.5, "97" }, Case { " 140 ", 140.0, "140" } })
    {
        type (c.text);
        EXPECT_DOUBLE_EQ (tempo(), c.bpm) << c.text;

        widget->timerCallback();
        EXPECT_EQ (widget->getTempoLabel().getText(), juce::String (c.shown)) << c.text;
    }
}

TEST_F (TempoTest, TextThatIsNotANumberLeavesTheTempoUnchanged)
{
    shared->getPlayHead().setBpm (133.0);
    widget->timerCallback();

    // The whole text has to be a number. Reading only the leading digits of "12 bpm" would give
    // 12, which would then be raised to 20.
    for (auto text : { "abc", "", "fast", "1e", "12 bpm" })
    {
        type (text);
        EXPECT_DOUBLE_EQ (tempo(), 133.0) << text;
        // No tick runs between typing and this check, so the rejected text must be replaced while
        // the edit is being handled.
        EXPECT_EQ (widget->getTempoLabel().getText(), "133") << text;
    }
}

TEST_F (TempoTest, TheLabelFollowsTheTransport)
{
    shared->getPlayHead().setBpm (87.9);
    widget->timerCallback();
    EXPECT_EQ (widget->getTempoLabel().getText(), "87");
}

//==============================================================================
TEST (MetronomeDisplay, LitCellsFollowTheBeatOfTheBar)
{
    // An empty bpm means that the position carries no tempo at all, which is a different case from
    // a tempo of 0.
    struct Case { int numerator; int denominator; double ppq; std::optional<double> bpm; int lit; };

    // The count is the whole part of the position modulo the numerator, plus one: 4.0 in 3/4
    // leaves 1 and lights 2, 5.99 leaves 2.99 and lights 3, and 6.0 starts the bar again with 1. A
    // numerator of 0 gives 0 because there is no bar to divide by.
    const Case cases[] = {
        { 3, 4, 4.0, 120.0, 2 },
        { 3, 4, 5.99, 120.0, 3 },
        { 3, 4, 6.0, 120.0, 1 },
        { 6, 8, 7.0, 120.0, 2 },    // the quarter-note position is taken modulo the numerator
        { 4, 4, 0.0, 0.0, 0 },      // a tempo of 0 leaves the display empty
        { 4, 4, 2.5, std::nullopt, 3 },
        { 0, 4, 2.0, 120.0, 0 },
    };

    for (auto c : cases)
    {
        juce::AudioPlayHead::PositionInfo position;
        position.setTimeSignature (juce::AudioPlayHead::TimeSignature { c.numerator, c.denominator });
        position.setPpqPosition (c.ppq);

        if (c.bpm.has_value())
            position.setBpm (*c.bpm);

        EXPECT_EQ (MetronomeDisplay::getLitCells (position), c.lit) << c.numerator << "/" << c.denominator << " at " << c.ppq;
    }

    juce::AudioPlayHead::PositionInfo noSignature;
    noSignature.setPpqPosition (1.0);
    EXPECT_EQ (MetronomeDisplay::getLitCells (noSignature), 0);
}

TEST (MetronomeDisplay, PaintsOneCellPerBeatUpToTheCurrentBeat)
{
    fervor::test::defaultStyleSheet();
    auto shared = getSharedData();

    juce::AudioPlayHead::PositionInfo position;
    position.setBpm (120.0);
    position.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
    position.setPpqPosition (1.5);   // beat 2 of 4
    // The display reads the shared play head, so the position must be in place before it is
    // rendered.
    shared->getPlayHead().setPosition (position);

    MetronomeDisplay display;
    display.setSize (100, 10);
    const auto image = fervor::test::render (display);

    // Four beats over 100 pixels make cells 25 wide, so x = 10, 35, 60 and 90 fall in cells one to
    // four. Position 1.5 lights two of them, and the rest must stay fully transparent.
    EXPECT_GT (image.getPixelAt (10, 5).getAlpha(), 0);
    EXPECT_GT (image.getPixelAt (35, 5).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (60, 5).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (90, 5).getAlpha(), 0);
}
