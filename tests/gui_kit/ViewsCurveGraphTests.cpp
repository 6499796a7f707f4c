/*
 * Checks three graphs: the filter response chart, the compressor's transfer curve and the
 * compressor's level history. Each test builds a processor and attaches a graph to it. Mouse input
 * must then reach the processor's parameters, and processor state must reach the paths and images.
 * The compressor graphs normally update from a timer, so tests that count updates stop it and call
 * the update methods themselves. The filter's design can be replaced on another thread, so it is
 * read under the filter's lock.
 */
#include "support/ControlsTestSupport.h"
#include "support/GuiKitTestSupport.h"
#include "support/ImageChecks.h"

#include "effects/AutoFilterProcessor.h"
#include "gui_kit/views/BrickWallChart.h"

#include <algorithm>
#include <thread>

using namespace fervor::test;

namespace
{
struct ViewsBrickWallChart : public ::testing::Test
{
    void SetUp() override
    {
        ensureStyleSheet();
        stage = std::make_unique<AutoFilterProcessor>();
        // Runs before the filter type is chosen, so the sample rate is known when the design is
        // made.
        stage->prepareToPlay (48000.0, 256);
        stage->setFilterType (AutoFilterProcessor::lowPass);
        pumpFor (20);
    }

    // Owned by the fixture, so it outlives the charts that the tests create on the stack with a
    // reference to it.
    std::unique_ptr<AutoFilterProcessor> stage;
};

// The picker has no entry for type 3, so from the third entry on the type is the index plus 2. The
// mapping back is therefore not a plain inverse: type 3 shares entry 1 with type 2, and type 0 has
// no entry.
TEST_F (ViewsBrickWallChart, PickerIndicesMapToFilterTypes)
{
    EXPECT_EQ (BrickWallChart::typeForPickerIndex (0), 1);
    EXPECT_EQ (BrickWallChart::typeForPickerIndex (1), 2);
    EXPECT_EQ (BrickWallChart::typeForPickerIndex (2), 4);
    EXPECT_EQ (BrickWallChart::typeForPickerIndex (6), 8);
    EXPECT_EQ (BrickWallChart::pickerIndexForType (3), 1); // shown as the high-pass entry
    EXPECT_EQ (BrickWallChart::pickerIndexForType (9), 7); // beyond the icons
    EXPECT_EQ (BrickWallChart::pickerIndexForType (0), -1);
}

TEST_F (ViewsBrickWallChart, PickingTheThirdEntrySetsBandPass)
{
    BrickWallChart chart (*stage);
    chart.setBounds (0, 0, 200, 100);
    chart.enableTypeSelector();
    EXPECT_TRUE (chart.getTypeSelector().isVisible());
    EXPECT_EQ (chart.getTypeSelector().getSelectedIndex(), 0);

    // Menu results count from 1, since a JUCE menu reports 0 when nothing is chosen. Result 3 is
    // index 2, which maps to type 4.
    chart.getTypeSelector().menuFinished (3);
    EXPECT_TRUE (pumpUntil ([&] { return stage->getFilterType() == 4; }, 1000));
}

TEST_F (ViewsBrickWallChart, StageTypeChangesReachThePicker)
{
    BrickWallChart chart (*stage);
    chart.setBounds (0, 0, 200, 100);
    stage->setFilterType (AutoFilterProcessor::highShelf);
    // The picker may follow the stage with a delay, so the test polls for the change instead of
    // checking once.
    EXPECT_TRUE (pumpUntil ([&] { return chart.getTypeSelector().getSelectedIndex() == 5; }, 1000));
}

TEST_F (ViewsBrickWallChart, CurveSpansTheChartWithAUnityLine)
{
    BrickWallChart chart (*stage);
    chart.setBounds (0, 0, 20, 60);
    // buildCurve returns the number of columns it evaluated, which is the width minus 6: 14 for a
    // width of 20 and 294 for 300.
    EXPECT_EQ (chart.buildCurve(), 14);

    chart.setBounds (0, 0, 300, 120);
    EXPECT_EQ (chart.buildCurve(), 294);
    const auto b = chart.getCurve().getBounds();
    // The curve is fitted to a margin of 4 pixels on each side, so 300 by 120 leaves 4 to 296
    // across and 4 to 116 down.
    EXPECT_NEAR (b.getX(), 4.0f, 0.01f);
    EXPECT_NEAR (b.getY(), 4.0f, 0.01f);
    EXPECT_NEAR (b.getRight(), 296.0f, 0.01f);
    EXPECT_NEAR (b.getBottom(), 116.0f, 0.01f);

    // Gains 0.5 .. 1.5 always lie inside: unity sits inside the chart, below the top margin.
    float x = 0.0f, y = 1.0f;
    // The transform takes a pair of normalised frequency and gain to pixels, so a y of 1 stands
    // for unity gain before the call and for a pixel row after it.
    chart.getCurveTransform().transformPoint (x, y);
    EXPECT_GT (y, 4.0f);
    EXPECT_LT (y, 116.0f);
}

TEST_F (ViewsBrickWallChart, TooSmallChartDrawsNothing)
{
    BrickWallChart chart (*stage);
    // One pixel narrower than the smallest chart drawn above. The height is ample, so only the
    // width can stop the drawing.
    chart.setBounds (0, 0, 19, 100);
    juce::Image image (juce::Image::ARGB, 19, 100, true);
    {
        juce::Graphics g (image);
        chart.paint (g);
    }
    for (int y = 0; y < 100; y += 5)
        for (int x = 0; x < 19; ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0);
}

TEST_F (ViewsBrickWallChart, DragSetsCutoffAndResonanceInsideGestures)
{
    BrickWallChart chart (*stage);
    chart.setBounds (0, 0, 200, 100);
    auto* freq = stage->getParam (2);
    auto* res = stage->getParam (3);

    // x = 50 of 200 gives 0.25. The vertical axis runs upwards, so y = 75 of 100 also gives 0.25.
    chart.mouseDown (makeMouseEvent (chart, { 50.0f, 75.0f }));
    EXPECT_NEAR (freq->getNormalisedValue(), 0.25f, 1.0e-3f);
    EXPECT_NEAR (res->getNormalisedValue(), 0.25f, 1.0e-3f);
    EXPECT_TRUE (freq->isInGesture());

    // The mouse is now outside the 200 by 100 chart on both axes, so cutoff stops at 1 and
    // resonance at 0. The last argument is where the drag began.
    chart.mouseDrag (makeMouseEvent (chart, { 250.0f, 150.0f }, leftButton(), juce::Point<float> (50.0f, 75.0f)));
    EXPECT_NEAR (freq->getNormalisedValue(), 1.0f, 1.0e-3f);
    EXPECT_NEAR (res->getNormalisedValue(), 0.0f, 1.0e-3f);

    // The gestures have to end even when the button is released outside the chart.
    chart.mouseUp (makeMouseEvent (chart, { 250.0f, 150.0f }, juce::ModifierKeys(), juce::Point<float> (50.0f, 75.0f)));
    EXPECT_FALSE (freq->isInGesture());
    EXPECT_FALSE (res->isInGesture());
}

TEST_F (ViewsBrickWallChart, ResponseEqualsTheDesignsAfterDesignsChangeWhileItIsRead)
{
    BrickWallChart chart (*stage);
    chart.setBounds (0, 0, 200, 100);
    stage->getParam (2)->setNormalisedValue (0.4f, false, 0.0);
    stage->getParam (3)->setNormalisedValue (0.6f, false, 0.0);

    // Designs are replaced on another thread while the chart reads them.
    std::atomic<bool> done { false };
    // The thread captures locals by reference, so it must be joined before any of them goes out of
    // scope.
    std::thread swapper ([&]
    {
        // Cycles through types 1 to 8 and stops early once the reading loop has finished.
        for (int i = 0; i < 300 && ! done; ++i)
            stage->setFilterType (1 + i % 8);
    });

    // The results are discarded; the aim is that building overlaps with the replacement of
    // designs.
    for (int i = 0; i < 150; ++i)
        chart.buildCurve();
    done = true;
    swapper.join();
    // Gives queued work time to finish, so the curve built next and the design read below belong
    // together.
    pumpFor (20);

    // The curve is the magnitude response of the design now in place, one point per column.
    const int evaluated = chart.buildCurve();
    ASSERT_EQ (evaluated, chart.getWidth() - 6);

    juce::Array<juce::Point<float>> points;
    // Takes the first starting point and every line end. Later starting points are skipped because
    // they belong to other lines in the path, such as the unity line, but the ends of those lines
    // do follow the curve's points. That is why the size is only checked as a minimum and only the
    // first entries are used.
    for (juce::Path::Iterator it (chart.getCurve()); it.next();)
        if (it.elementType == juce::Path::Iterator::lineTo || (it.elementType == juce::Path::Iterator::startNewSubPath && points.isEmpty()))
            points.add ({ it.x1, it.y1 });

    ASSERT_GE (points.size(), evaluated);
    const auto toResponse = chart.getCurveTransform().inverted();
    // Held until the end of the test, so the design cannot be replaced while the pointer below is
    // in use.
    const juce::ScopedLock sl (stage->getFilterLock());
    auto* design = stage->getFilter();
    ASSERT_NE (design, nullptr);

    std::vector<double> expected;
    for (int i = 0; i < evaluated; ++i)
    {
        // Columns are spaced evenly in the cutoff parameter's normalised range, so that parameter
        // converts them to hertz. The design expects frequency as a fraction of the sample rate.
        const auto f = stage->getParam (2)->convertFrom0to1 ((float) i / (float) evaluated);
        expected.push_back (std::abs (design->response ((double) f / stage->getSampleRate())));
    }

    const auto largest = *std::max_element (expected.begin(), expected.end());
    // The allowed error grows with the largest gain, because the curve is scaled to fit the chart
    // and a pixel of a resonant curve covers more gain.
    for (int i = 0; i < evaluated; ++i)
    {
        auto p = points[i];
        p.applyTransform (toResponse);
        EXPECT_NEAR (p.x, (float) i / (float) evaluated, 1.0e-3f) << "column " << i;
        EXPECT_NEAR (p.y, expected[(size_t) i], 1.0e-3 * largest) << "column " << i << ", type " << stage->getFilterType();
    }
}

TEST_F (ViewsBrickWallChart, Snapshots)
{
    stage->getParam (2)->setNormalisedValue (0.6f, false, 0.0);
    stage->getParam (3)->setNormalisedValue (0.7f, false, 0.0);
    // Kept so that all six pairs of the four pictures can be compared. The failure message gives
    // positions in this list, not filter types.
    juce::Array<juce::Image> pictures;
    for (int type : { 1, 2, 4, 6 })
    {
        stage->setFilterType (type);
        pumpFor (20);
        // Created after the type is set, so each picture starts from that type instead of changing
        // to it.
        BrickWallChart chart (*stage);
        chart.enableTypeSelector();
        TestPanel panel (chart, 300, 150);
        const auto image = saveSnapshot (panel, "brickwall_type_" + juce::String (type));
        EXPECT_GT (fervor::test::pixels::distinctColours (image), 20) << "type " << type << " draws no chart";
        pictures.add (image);
    }
    // Each filter type draws its own response.
    for (int i = 0; i < pictures.size(); ++i)
        for (int j = i + 1; j < pictures.size(); ++j)
            EXPECT_FALSE (sameImages (pictures[i], pictures[j])) << "types " << i << " and " << j << " look alike";
}
} // namespace

#include "effects/CompressorProcessor.h"
#include "gui_kit/views/DynamicsCurveGraph.h"
#include "gui_kit/views/HistoryGraph.h"

namespace
{
struct ViewsCompressorGraphs : public ::testing::Test
{
    void SetUp() override
    {
        ensureStyleSheet();
        compressor = std::make_unique<CompressorProcessor>();
        compressor->prepareToPlay (48000.0, 256);
    }

    std::unique_ptr<CompressorProcessor> compressor;
};

TEST_F (ViewsCompressorGraphs, TransferCurveIsRebuiltOnlyWhenMarked)
{
    DynamicsCurveGraph graph (*compressor);
    // Without this a timer callback could rebuild the curve and clear the flag before the test's
    // own call.
    graph.stopTimer();
    compressor->curveNeedsUpdate = true;
    EXPECT_TRUE (graph.updateCurve());
    EXPECT_FALSE (compressor->curveNeedsUpdate.load());
    // The first call consumed the flag, so the second has nothing to do and reports false.
    EXPECT_FALSE (graph.updateCurve());

    // The path is stored in the compressor, in a space 100 wide and 60 high. Those bounds must
    // hold whatever shape the curve has, because drawing scales by them.
    const auto b = compressor->transferCurve.getBounds();
    EXPECT_NEAR (b.getX(), 0.0f, 1.0e-3f);
    EXPECT_NEAR (b.getRight(), 100.0f, 1.0e-3f);
    EXPECT_NEAR (b.getY(), 0.0f, 1.0e-3f);
    EXPECT_NEAR (b.getBottom(), 60.0f, 1.0e-3f);
}

TEST_F (ViewsCompressorGraphs, CurveEndsBelowZeroDecibels)
{
    // Upward gain of 10 dB everywhere reaches 0 dB output at an input of -10 dB.
    compressor->getParam (1)->setPlainValue (0.0f);
    compressor->compressorMode = 1;
    DynamicsCurveGraph graph (*compressor);
    graph.stopTimer();
    compressor->curveNeedsUpdate = true;
    graph.updateCurve();

    juce::Path::Iterator it (compressor->transferCurve);
    // Stays 0 if the path has no line, and otherwise ends as the x of the last line's end.
    float lastX = 0.0f;
    while (it.next())
        if (it.elementType == juce::Path::Iterator::lineTo)
            lastX = it.x1;
    // Whatever the compressor's settings, no point of the curve lies above 0 dB after the first.
    for (juce::Path::Iterator check (compressor->transferCurve); check.next();)
    {
        // Starting points are left out because they can sit on the top edge without being part of
        // the curve. y = 0 is 0 dB and y grows downwards, so a positive y is below 0 dB.
        if (check.elementType == juce::Path::Iterator::lineTo)
        {
            EXPECT_GT (check.y1, 0.0f - 1.0e-3f);
        }
    }
    // The right edge is at 100, so the curve must stop at least one unit short of it.
    EXPECT_LE (lastX, 99.0f);
}

TEST_F (ViewsCompressorGraphs, ShadedRegionSideFollowsTheMode)
{
    juce::Path curve;
    // The first two starting points draw nothing and only stretch the bounds to 100 by 60. The
    // curve itself is the diagonal from bottom left to top right.
    curve.startNewSubPath (0.0f, 0.0f);
    curve.startNewSubPath (100.0f, 60.0f);
    curve.startNewSubPath (0.0f, 60.0f);
    curve.lineTo (100.0f, 0.0f);

    for (int mode : { 0, 1, 2, 3 })
    {
        // Scaled by 2, the diagonal runs from (0, 120) to (200, 0). At x = 150 it is at y = 30, so
        // (150, 100) lies below it; at x = 50 it is at y = 90, so (50, 20) lies above.
        const auto area = DynamicsCurveGraph::makeShadedArea (curve, mode, 200.0f, 120.0f);
        const bool below = mode == 1 || mode == 3;
        EXPECT_EQ (area.contains (150.0f, 100.0f), below) << "mode " << mode;
        EXPECT_EQ (area.contains (50.0f, 20.0f), ! below) << "mode " << mode;
    }

    // A curve without width or height is never divided by zero.
    juce::Path flat;
    flat.startNewSubPath (5.0f, 5.0f);
    flat.lineTo (5.0f, 5.0f);
    const auto area = DynamicsCurveGraph::makeShadedArea (flat, 0, 200.0f, 120.0f);
    EXPECT_TRUE (std::isfinite (area.getBounds().getWidth()));
}

TEST_F (ViewsCompressorGraphs, RelativeLevelNeverDividesByZero)
{
    // The result is the distance above the threshold as a share of the range up to 0 dB. A level
    // of 1.0 is 0 dB and gives 1, and 0.1 is -20 dB, the threshold itself, and gives 0.
    EXPECT_NEAR (DynamicsCurveGraph::relativeToThreshold (1.0f, -20.0f), 1.0f, 1.0e-5f);
    EXPECT_NEAR (DynamicsCurveGraph::relativeToThreshold (0.1f, -20.0f), 0.0f, 1.0e-5f);
    // With a threshold of 0 dB that range has no width, and in the next case the level has no
    // finite decibel value either.
    EXPECT_TRUE (std::isfinite (DynamicsCurveGraph::relativeToThreshold (1.0f, 0.0f)));
    EXPECT_TRUE (std::isfinite (DynamicsCurveGraph::relativeToThreshold (0.0f, 0.0f)));
}

TEST_F (ViewsCompressorGraphs, DragSetsThresholdAndRatioInsideGestures)
{
    DynamicsCurveGraph graph (*compressor);
    graph.setBounds (0, 0, 200, 100);
    auto* threshold = compressor->getParam (1);
    auto* ratio = compressor->getParam (2);

    // Threshold is on the vertical axis and ratio on the horizontal one: y = 25 of 100 from the
    // top gives 0.75, and x = 50 of 200 gives 0.25.
    graph.mouseDown (makeMouseEvent (graph, { 50.0f, 25.0f }));
    EXPECT_NEAR (threshold->getNormalisedValue(), 0.75f, 2.0e-3f);
    EXPECT_NEAR (ratio->getNormalisedValue(), 0.25f, 2.0e-3f);
    EXPECT_TRUE (threshold->isInGesture());
    graph.mouseUp (makeMouseEvent (graph, { 50.0f, 25.0f }, juce::ModifierKeys(), juce::Point<float> (50.0f, 25.0f)));
    EXPECT_FALSE (threshold->isInGesture());
    EXPECT_FALSE (ratio->isInGesture());
}

TEST_F (ViewsCompressorGraphs, ZoomDragStepsByTenAndStaysInRange)
{
    // Each axis is rounded before they are combined: 3.4 becomes 3 and 1.6 becomes 2, so the zoom
    // grows by one step of 10. Rounding the difference of 1.8 instead would give 220.
    EXPECT_FLOAT_EQ (HistoryGraph::ZoomButton::zoomForDrag (200.0f, 3.4f, 1.6f), 210.0f);
    EXPECT_FLOAT_EQ (HistoryGraph::ZoomButton::zoomForDrag (200.0f, 2.5f, 0.0f), 220.0f); // ties to even
    EXPECT_FLOAT_EQ (HistoryGraph::ZoomButton::zoomForDrag (200.0f, -500.0f, 0.0f), 100.0f);
    // An upward drag is negative and raises the zoom, which is limited to between 100 and 2000.
    EXPECT_FLOAT_EQ (HistoryGraph::ZoomButton::zoomForDrag (1900.0f, 0.0f, -500.0f), 2000.0f);
}

TEST_F (ViewsCompressorGraphs, HistoryDrainsTheFifosAndWrapsItsRings)
{
    HistoryGraph graph (*compressor);
    graph.stopTimer();
    graph.setBounds (0, 0, 600, 120);
    // The history keeps one value for each pixel of width.
    EXPECT_EQ (graph.getHistoryLength(), 600);

    // Feeds all three queues the same number of values, so levels and gains stay aligned when they
    // are drained together.
    auto push = [&] (int n)
    {
        std::vector<float> level ((size_t) n, -20.0f), gain ((size_t) n, -3.0f);
        compressor->levelHistory[0].push (level.data(), n);
        compressor->outputHistory[0].push (level.data(), n);
        compressor->gainHistory[0].push (gain.data(), n);
    };

    // Drop whatever the compressor put there at construction.
    graph.renderNewValues();
    const auto start = graph.getWriteIndex();

    // Nine values are too few to draw and must stay queued: one more makes ten, and all ten are
    // then consumed at once.
    push (9);
    EXPECT_EQ (graph.renderNewValues(), 0);
    push (1);
    EXPECT_EQ (graph.renderNewValues(), 10);
    // Measured from the saved index because construction may already have advanced it, and taken
    // modulo 600 because the ring may wrap.
    EXPECT_EQ (graph.getWriteIndex(), (start + 10) % 600);

    // Placed beyond the new width of 300, so the resize has to bring it back into range: 450
    // modulo 300 is 150.
    graph.setWriteIndexForTesting (450);
    graph.setBounds (0, 0, 300, 120);
    EXPECT_EQ (graph.getWriteIndex(), 150);
    EXPECT_EQ (graph.getHistoryLength(), 300);
}

TEST_F (ViewsCompressorGraphs, Snapshots)
{
    compressor->getParam (1)->setPlainValue (-24.0f);
    compressor->getParam (2)->setNormalisedValue (0.6f, false, 0.0);
    compressor->curveNeedsUpdate = true;
    // Levels are set by hand in place of processed audio, so the snapshot does not depend on
    // signal timing.
    compressor->inputLevel[0] = compressor->inputLevel[1] = 0.3f;
    compressor->outputLevel[0] = compressor->outputLevel[1] = 0.15f;
    compressor->envelopeDisplay[0] = 0.2f;

    DynamicsCurveGraph curve (*compressor);
    curve.stopTimer();
    // With the timer stopped, nothing else would build the curve before the picture is taken.
    curve.updateCurve();
    TestPanel cp (curve, 200, 200);
    const auto curveImage = saveSnapshot (cp, "dynamics_curve");
    EXPECT_GT (fervor::test::pixels::distinctColours (curveImage), 20) << "no transfer curve drawn";

    HistoryGraph history (*compressor);
    history.stopTimer();
    TestPanel hp (history, 300, 120);
    // Taken before anything is pushed, as the reference for the last check.
    const auto empty = hp.createComponentSnapshot (hp.getLocalBounds(), true, 2.0f);
    for (int block = 0; block < 20; ++block)
    {
        std::vector<float> in (12), out (12), gain (12);
        for (int i = 0; i < 12; ++i)
        {
            // Counts on across blocks, so the sine wave has no jumps where one block meets the
            // next.
            const auto t = (float) (block * 12 + i);
            in[(size_t) i] = -30.0f + 20.0f * std::sin (t * 0.05f);
            // Imitates a 2:1 compressor with its threshold at -24 dB. An input of -10 dB gets -7
            // dB of gain and leaves at -17 dB, while inputs at or below -24 dB get none.
            gain[(size_t) i] = juce::jmin (0.0f, -(in[(size_t) i] + 24.0f) * 0.5f);
            out[(size_t) i] = in[(size_t) i] + gain[(size_t) i];
        }
        compressor->levelHistory[0].push (in.data(), 12);
        compressor->outputHistory[0].push (out.data(), 12);
        compressor->gainHistory[0].push (gain.data(), 12);
        // Drained after each small block, as a running timer would do, instead of once at the end.
        history.renderNewValues();
    }
    const auto filled = saveSnapshot (hp, "history_graph");
    EXPECT_FALSE (sameImages (empty, filled)) << "the history shows none of the levels pushed";
}
} // namespace
