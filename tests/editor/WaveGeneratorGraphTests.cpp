// The LFO graph: the XY pad's mapping and gestures, the selector's hover behaviour and its hold
// on the generator's shape, and the scrolling trace drawn from the generator's display feed.

#include "editor/EditorTestSupport.h"
#include "editor/WaveGeneratorGraph.h"
#include "support/ControlsTestSupport.h"
#include "support/GuiKitTestSupport.h"
#include "support/ImageChecks.h"
#include "support/RealMouseEvents.h"
#include "params/MidiParam.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
using namespace fervor::test;

class WaveGeneratorGraphTest : public ::testing::Test
{
protected:
    void SetUp() override { graph.setSize (200, 100); }

    /** A 20 Hz sine at 44.1 kHz: about four cycles per 400 display points. */
    static bool setUpLfo (WaveGenerator& g)
    {
        defaultStyleSheet();
        g.prepare (44100.0);
        g.setWaveType (WaveGenerator::sine);
        g.setFrequency (juce::MathConstants<float>::twoPi * 20.0f / 44100.0f);
        return true;
    }

    /** Runs the LFO long enough to feed the display this many points (one per 20 samples). */
    void feed (int points) { lfo.advance (points * 20); }

    juce::MouseEvent at (float x, float y) { return makeMouseEvent (graph, { x, y }, leftButton(), juce::Point<float> { 0.0f, 0.0f }); }

    WaveGenerator lfo;
    const bool lfoReady = setUpLfo (lfo);
    MidiParam rate { "Freq", { 0.0f, 1.0f } };
    MidiParam depth { "Amp", { 0.0f, 1.0f } };
    WaveGeneratorGraph graph { &lfo };
};

TEST_F (WaveGeneratorGraphTest, PadMapsXToRateAndHeightToDepthWithinOneGesture)
{
    graph.setParameters (&rate, &depth);

    struct Case { float x, y, rate, depth; };
    const Case cases[] = {
        { 50.0f, 25.0f, 0.25f, 0.75f },    // press
        { 100.0f, 50.0f, 0.5f, 0.5f },     // centre
        { -30.0f, 160.0f, 0.0f, 0.0f },    // beyond the bottom left: clamped
        { 260.0f, -10.0f, 1.0f, 1.0f },    // beyond the top right: clamped
    };

    graph.mouseDown (at (cases[0].x, cases[0].y));
    EXPECT_TRUE (rate.isInGesture());
    EXPECT_TRUE (depth.isInGesture());

    for (const auto& c : cases)
    {
        graph.mouseDrag (at (c.x, c.y));
        EXPECT_NEAR (rate.getNormalisedValue(), c.rate, 1.0e-4f) << c.x << ", " << c.y;
        EXPECT_NEAR (depth.getNormalisedValue(), c.depth, 1.0e-4f) << c.x << ", " << c.y;
    }

    graph.mouseUp (at (10.0f, 10.0f));
    EXPECT_FALSE (rate.isInGesture());
    EXPECT_FALSE (depth.isInGesture());
}

TEST_F (WaveGeneratorGraphTest, WithoutParametersThePadChangesNothingButTheSelectorStillFades)
{
    rate.setNormalisedValue (0.3f, false, 0.0);
    graph.mouseEnter (at (100.0f, 50.0f));
    EXPECT_TRUE (graph.getWaveSelector().isVisible());

    graph.mouseDown (at (150.0f, 20.0f));
    EXPECT_FALSE (graph.getWaveSelector().isVisible());
    graph.mouseDrag (at (190.0f, 20.0f));
    graph.mouseUp (at (190.0f, 20.0f));

    EXPECT_TRUE (graph.getWaveSelector().isVisible());
    EXPECT_NEAR (rate.getNormalisedValue(), 0.3f, 1.0e-6f);
}

TEST_F (WaveGeneratorGraphTest, SelectorShowsOnHoverHidesWhilePressedAndSetsTheShape)
{
    auto& selector = graph.getWaveSelector();
    EXPECT_EQ (selector.getName(), "wave");
    EXPECT_FALSE (selector.isVisible());
    EXPECT_EQ (selector.getSelectedIndex(), (int) WaveGenerator::sine) << "starts on the generator's shape";
    EXPECT_EQ (selector.getBounds(), juce::Rectangle<int> (158, 2, 40, 20));

    graph.setParameters (&rate, &depth);
    graph.mouseEnter (at (100.0f, 50.0f));
    EXPECT_TRUE (selector.isVisible());

    graph.mouseDown (at (100.0f, 50.0f));
    EXPECT_FALSE (selector.isVisible());
    graph.mouseUp (at (100.0f, 50.0f));
    EXPECT_TRUE (selector.isVisible());

    // Leaving the graph fades it out.
    graph.mouseExit (at (300.0f, 50.0f));
    EXPECT_FALSE (selector.isVisible());

    selector.setSelectedIndex (WaveGenerator::triangle);
    EXPECT_TRUE (pumpUntil ([&] { return lfo.getWaveType() == WaveGenerator::triangle; }));

    // Another generator: the selector follows its shape; choices go to it alone.
    WaveGenerator other;
    other.setWaveType (WaveGenerator::risingSaw);
    graph.setGenerator (&other);
    EXPECT_EQ (selector.getSelectedIndex(), (int) WaveGenerator::risingSaw);
    EXPECT_TRUE (drainMessageQueue (2));
    EXPECT_EQ (lfo.getWaveType(), (int) WaveGenerator::triangle);
}

//==============================================================================
/** The rows of the picture where the trace line is drawn in a column. */
juce::Range<int> traceRows (const juce::Image& picture, int x, juce::Colour well)
{
    int top = -1, bottom = -1;
    for (int y = 0; y < picture.getHeight(); ++y)
        if (pixels::distance (picture.getPixelAt (x, y), well) > 60)
        {
            if (top < 0)
                top = y;
            bottom = y;
        }
    return top < 0 ? juce::Range<int>() : juce::Range<int> (top, bottom + 1);
}

TEST_F (WaveGeneratorGraphTest, TraceScrollsInOnlyWhenEnoughNewSamplesArrived)
{
    render (graph);
    const auto blank = graph.getTraceImage().createCopy();

    feed (5);   // too few for a frame
    render (graph);
    EXPECT_TRUE (sameImages (graph.getTraceImage(), blank));

    feed (400);   // the 5 waiting points come too
    render (graph);
    const auto& trace = graph.getTraceImage();
    const auto well = graph.findColour (Palette::well);
    EXPECT_FALSE (sameImages (trace, blank));

    // The new strip is at the right; the left stays clear. At full depth a full-scale sine spans
    // the middle half of the height.
    const int strip = (int) (405.0 * 200 / 512);
    EXPECT_EQ (pixels::countDiffering (trace, { 0, 0, 200 - strip - 2, 100 }, well, 4), 0);

    int lowest = 100, highest = 0;
    for (int x = 200 - strip + 2; x < 198; ++x)
        if (auto rows = traceRows (trace, x, well); ! rows.isEmpty())
        {
            lowest = juce::jmin (lowest, rows.getStart());
            highest = juce::jmax (highest, rows.getEnd());
        }

    EXPECT_NEAR (lowest, 25, 3);
    EXPECT_NEAR (highest, 75, 3);
}

TEST_F (WaveGeneratorGraphTest, NewTraceScrollsInOnScreen)
{
    OnDesktop window (graph);
    if (! window.onDesktop())
        GTEST_SKIP() << "needs a display";

    // First the empty well as the X server shows it, then the strip that the graph's own timer
    // draws once samples arrive: new pixels at the right, the left as it was.
    juce::Image before;
    ASSERT_TRUE (pumpUntil ([&]
    {
        before = grabScreen (graph.getScreenBounds());
        return before.isValid() && ! pixels::isUniform (before, {}, 8)   // the frame is drawn
            && pixels::distance (before.getPixelAt (100, 50), graph.findColour (Palette::well)) <= 12;
    }, 10000));

    feed (400);
    const juce::Rectangle<int> newStrip { 130, 10, 60, 80 }, oldPart { 10, 10, 30, 80 };
    juce::Image after;

    ASSERT_TRUE (pumpUntil ([&]
    {
        after = grabScreen (graph.getScreenBounds());
        int changed = 0;
        pixels::forEachPixel (after, newStrip, [&] (int x, int y, juce::Colour c) { changed += pixels::distance (c, before.getPixelAt (x, y)) > 40 ? 1 : 0; });
        return changed > 60;
    }, 10000));

    int changedOld = 0;
    pixels::forEachPixel (after, oldPart, [&] (int x, int y, juce::Colour c) { changedOld += pixels::distance (c, before.getPixelAt (x, y)) > 12 ? 1 : 0; });
    EXPECT_EQ (changedOld, 0);
}

TEST_F (WaveGeneratorGraphTest, DepthZeroDrawsAFlatLineAtHalfHeight)
{
    depth.setNormalisedValue (0.0f, false, 0.0);
    graph.setParameters (&rate, &depth);

    feed (300);
    render (graph);

    const auto& trace = graph.getTraceImage();
    const auto well = graph.findColour (Palette::well);
    const auto drawn = pixels::boundsOfDiffering (trace, { 100, 0, 98, 100 }, well, 60);
    ASSERT_FALSE (drawn.isEmpty());
    EXPECT_GE (drawn.getY(), 47);
    EXPECT_LE (drawn.getBottom(), 53);
}

TEST_F (WaveGeneratorGraphTest, WithoutAGeneratorTheGraphIsAPlainWellThatStillWorksAsAPad)
{
    WaveGeneratorGraph empty (nullptr);
    empty.setSize (120, 60);
    empty.setParameters (&rate, &depth);

    const auto picture = render (empty);
    EXPECT_GT (pixels::shareNear (picture, { 20, 10, 40, 20 }, empty.findColour (Palette::well), 12), 0.9f);

    empty.mouseDown (makeMouseEvent (empty, { 30.0f, 15.0f }));
    empty.mouseUp (makeMouseEvent (empty, { 30.0f, 15.0f }));
    EXPECT_NEAR (rate.getNormalisedValue(), 0.25f, 1.0e-4f);
    EXPECT_NEAR (depth.getNormalisedValue(), 0.75f, 1.0e-4f);
}
} // namespace
