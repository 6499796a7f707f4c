#include "ControlsTestSupport.h"

#include "effects/AutoFilterProcessor.h"
#include "gui_kit/views/BrickWallChart.h"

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
        stage->prepareToPlay (48000.0, 256);
        stage->setFilterType (AutoFilterProcessor::lowPass);
        pumpFor (20);
    }

    std::unique_ptr<AutoFilterProcessor> stage;
};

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

    chart.getTypeSelector().menuFinished (3);
    EXPECT_TRUE (pumpUntil ([&] { return stage->getFilterType() == 4; }, 1000));
}

TEST_F (ViewsBrickWallChart, StageTypeChangesReachThePicker)
{
    BrickWallChart chart (*stage);
    chart.setBounds (0, 0, 200, 100);
    stage->setFilterType (AutoFilterProcessor::highShelf);
    EXPECT_TRUE (pumpUntil ([&] { return chart.getTypeSelector().getSelectedIndex() == 5; }, 1000));
}

TEST_F (ViewsBrickWallChart, CurveSpansTheChartWithAUnityLine)
{
    BrickWallChart chart (*stage);
    chart.setBounds (0, 0, 20, 60);
    EXPECT_EQ (chart.buildCurve(), 14);

    chart.setBounds (0, 0, 300, 120);
    EXPECT_EQ (chart.buildCurve(), 294);
    const auto b = chart.getCurve().getBounds();
    EXPECT_NEAR (b.getX(), 4.0f, 0.01f);
    EXPECT_NEAR (b.getY(), 4.0f, 0.01f);
    EXPECT_NEAR (b.getRight(), 296.0f, 0.01f);
    EXPECT_NEAR (b.getBottom(), 116.0f, 0.01f);

    // Gains 0.5 .. 1.5 always lie inside: unity sits inside the chart, below the top margin.
    float x = 0.0f, y = 1.0f;
    chart.getCurveTransform().transformPoint (x, y);
    EXPECT_GT (y, 4.0f);
    EXPECT_LT (y, 116.0f);
}

TEST_F (ViewsBrickWallChart, TooSmallChartDrawsNothing)
{
    BrickWallChart chart (*stage);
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

    chart.mouseDown (makeMouseEvent (chart, { 50.0f, 75.0f }));
    EXPECT_NEAR (freq->getNormalisedValue(), 0.25f, 1.0e-3f);
    EXPECT_NEAR (res->getNormalisedValue(), 0.25f, 1.0e-3f);
    EXPECT_TRUE (freq->isInGesture());

    chart.mouseDrag (makeMouseEvent (chart, { 250.0f, 150.0f }, leftButton(), juce::Point<float> (50.0f, 75.0f)));
    EXPECT_NEAR (freq->getNormalisedValue(), 1.0f, 1.0e-3f);
    EXPECT_NEAR (res->getNormalisedValue(), 0.0f, 1.0e-3f);

    chart.mouseUp (makeMouseEvent (chart, { 250.0f, 150.0f }, juce::ModifierKeys(), juce::Point<float> (50.0f, 75.0f)));
    EXPECT_FALSE (freq->isInGesture());
    EXPECT_FALSE (res->isInGesture());
}

TEST_F (ViewsBrickWallChart, ResponseIsReadUnderTheFilterLockWhileDesignsChange)
{
    BrickWallChart chart (*stage);
    chart.setBounds (0, 0, 200, 100);

    std::atomic<bool> done { false };
    std::thread swapper ([&]
    {
        for (int i = 0; i < 300 && ! done; ++i)
            stage->setFilterType (1 + i % 8);
    });

    for (int i = 0; i < 150; ++i)
        chart.buildCurve();
    done = true;
    swapper.join();
    pumpFor (20);
    SUCCEED();
}

TEST_F (ViewsBrickWallChart, Snapshots)
{
    stage->getParam (2)->setNormalisedValue (0.6f, false, 0.0);
    stage->getParam (3)->setNormalisedValue (0.7f, false, 0.0);
    for (int type : { 1, 2, 4, 6 })
    {
        stage->setFilterType (type);
        pumpFor (20);
        BrickWallChart chart (*stage);
        chart.enableTypeSelector();
        TestPanel panel (chart, 300, 150);
        saveSnapshot (panel, "brickwall_type_" + juce::String (type));
    }
}
} // namespace
