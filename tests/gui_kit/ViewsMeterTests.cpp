/*
 * Paints a level meter and a CPU monitor into throwaway images and checks the state this leaves
 * behind. Painting is what advances them: a paintOnce call reads the current level or load and
 * moves the peak or the shown percentage one step, so the number of paints matters. The meter is
 * built either on an audio node, which brings a fader, or on two plain floats that it reads
 * through pointers.
 */
#include "support/ControlsTestSupport.h"

#include "core/processor/AudioNode.h"
#include "gui_kit/controls/QM_Slider.h"
#include "gui_kit/views/AudioLevelIndicator.h"

using namespace fervor::test;

namespace
{
struct ViewsMeter : public ::testing::Test
{
    void SetUp() override { ensureStyleSheet(); }

    static void paintOnce (juce::Component& c)
    {
        // At least one pixel each way, since an image of zero size could not be drawn into.
        juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true);
        juce::Graphics g (image);
        c.paint (g);
    }
};

TEST_F (ViewsMeter, NodeMeterTakesTheVolumeRangeAndFader)
{
    AudioNode node;
    AudioLevelIndicator meter (&node, "Out", true);
    EXPECT_FLOAT_EQ (meter.minDb, -80.0f);
    EXPECT_FLOAT_EQ (meter.maxDb, 6.0f);
    ASSERT_NE (meter.getGainSlider(), nullptr);
    EXPECT_EQ (meter.getGainSlider()->style, 1);
    EXPECT_EQ (meter.getGainSlider()->getName(), "Out");
    EXPECT_EQ (meter.getGainSlider()->getParam(), &node.getVolumeParam());

    // The fader shows only with room both ways: width 10 hides it at height 100, and at width 20
    // it is hidden at height 30 but visible at 31.
    meter.setBounds (0, 0, 20, 100);
    EXPECT_TRUE (meter.getGainSlider()->isVisible());
    meter.setBounds (0, 0, 10, 100);
    EXPECT_FALSE (meter.getGainSlider()->isVisible());
    meter.setBounds (0, 0, 20, 30);
    EXPECT_FALSE (meter.getGainSlider()->isVisible());
    meter.setBounds (0, 0, 20, 31);
    EXPECT_TRUE (meter.getGainSlider()->isVisible());
}

TEST_F (ViewsMeter, PeakMarkerFallsAfterTheLevelDrops)
{
    float left = 1.0f, right = 0.0f;
    AudioLevelIndicator meter (&left, &right);
    EXPECT_EQ (meter.getName(), "Volume");
    EXPECT_EQ (meter.getGainSlider(), nullptr);
    meter.setBounds (0, 0, 20, 100);

    paintOnce (meter);
    EXPECT_FLOAT_EQ (meter.getPeak (0), 1.0f);
    EXPECT_FLOAT_EQ (meter.getPeak (1), 0.0f);

    left = 0.0f;
    for (auto expected : { 0.9f, 0.81f, 0.729f })
    {
        paintOnce (meter);
        EXPECT_NEAR (meter.getPeak (0), expected, 1.0e-6f);
    }

    meter.setEnabled (false);
    left = 1.0f;
    paintOnce (meter);
    EXPECT_NEAR (meter.getPeak (0), 0.729f, 1.0e-6f) << "a disabled meter keeps its peaks";
}
} // namespace

#include "effects/AutoFilterProcessor.h"
#include "gui_kit/views/CPU_Monitor.h"

namespace
{
// The fixture is visible here because all unnamed namespaces of one source file are the same
// namespace.
TEST_F (ViewsMeter, CpuMonitorJumpsUpAndDecays)
{
    AutoFilterProcessor processor;
    CPU_Monitor monitor (&processor);
    monitor.setBounds (0, 0, 60, 14);

    processor.cpuLoad = 0.2f;
    paintOnce (monitor);
    processor.cpuLoad = 0.8f;
    paintOnce (monitor);
    EXPECT_EQ (monitor.getLoadText(), "80%");
    processor.cpuLoad = 0.0f;
    paintOnce (monitor);
    EXPECT_EQ (monitor.getLoadText(), "76%");
    paintOnce (monitor);
    EXPECT_EQ (monitor.getLoadText(), "72%");

    // The frame is skipped, not counted as zero load: another step down would have shown 68%
    // (0.722 x 0.95).
    processor.cpuLoad = std::numeric_limits<float>::quiet_NaN();
    paintOnce (monitor);
    EXPECT_EQ (monitor.getLoadText(), "72%") << "a load that is not a number is not shown";

    processor.cpuLoad = 0.9f;
    paintOnce (monitor);
    saveSnapshot (monitor, "cpu_monitor");
}
} // namespace
