// The wave-shape picker: its size rule, its six icons drawn through its own oscillator, the
// mirror of the edited oscillator's settings and the stereo trace under each icon.

#include "editor/WaveformComboBox.h"
#include "support/GuiKitTestSupport.h"
#include "support/ImageChecks.h"

#include <gtest/gtest.h>

namespace
{
using namespace fervor::test;

class WaveformComboBoxTest : public ::testing::Test
{
protected:
    void SetUp() override { defaultStyleSheet(); }
};

TEST_F (WaveformComboBoxTest, KeepsItsHeightAtMostHalfItsWidth)
{
    struct Case { int w, h, expectedH; };

    for (auto c : { Case { 400, 300, 200 }, Case { 400, 150, 150 }, Case { 269, 53, 53 } })
    {
        WaveformComboBox box ("waveforms");
        box.setBounds (10, 20, c.w, c.h);
        EXPECT_EQ (box.getBounds(), juce::Rectangle<int> (10, 20, c.w, c.expectedH)) << c.w << " x " << c.h;
    }
}

TEST_F (WaveformComboBoxTest, HasSixIconsOnceItHasASizeAndTheFirstIsASineOverFourCycles)
{
    WaveformComboBox box ("waveforms");
    EXPECT_EQ (box.getNumIcons(), 0);   // nothing to draw into yet

    box.setSize (200, 60);
    ASSERT_EQ (box.getNumIcons(), WaveformComboBox::numWaveTypes);

    const auto sine = box.getIcon (0)->getPath();
    const auto bounds = sine.getBounds();
    EXPECT_NEAR (bounds.getWidth(), 199.0f, 1.0f);
    EXPECT_NEAR (bounds.getY(), -60.0f, 1.0f);        // peaks at the box height, y upwards
    EXPECT_NEAR (bounds.getBottom(), 60.0f, 1.0f);

    // Four cycles: the trace crosses the centre line going down eight times over the width.
    int crossings = 0;
    juce::Path::Iterator it (sine);
    float lastY = 0.0f;
    bool first = true;
    while (it.next())
    {
        if (! first && (lastY < 0.0f) != (it.y1 < 0.0f))
            ++crossings;
        lastY = it.y1;
        first = false;
    }
    EXPECT_NEAR (crossings, 8, 1);

    // The square sits at its two levels only.
    const auto square = box.getIcon (WaveGenerator::square)->getPath().getBounds();
    EXPECT_NEAR (square.getHeight(), 120.0f, 0.5f);
}

TEST_F (WaveformComboBoxTest, MirrorsTheEditedOscillatorAndAddsTheStereoTrace)
{
    WaveformComboBox box ("waveforms");
    box.setSize (200, 60);
    const auto monoHeight = box.getIcon (WaveGenerator::risingSaw)->getPath().getBounds().getHeight();

    WaveGenerator edited;
    EXPECT_FALSE (box.mirror (edited)) << "same settings: no rebuild";

    edited.setStereo (true);
    EXPECT_TRUE (box.mirror (edited));
    EXPECT_TRUE (box.getOscillator().isStereo());
    ASSERT_EQ (box.getNumIcons(), WaveformComboBox::numWaveTypes);

    for (int type = 0; type < WaveformComboBox::numWaveTypes - 1; ++type)
        EXPECT_GT (box.getIcon (type)->getPath().getBounds().getHeight(), 2.0f * monoHeight) << "type " << type;

    edited.setWarp (0.5f);
    edited.setToneOffset (12.0f);
    EXPECT_TRUE (box.mirror (edited));
    EXPECT_FLOAT_EQ (box.getOscillator().getWarp(), 0.5f);
    EXPECT_NEAR (box.getOscillator().getToneOffset(), 12.0f, 1.0e-3f);
}

TEST_F (WaveformComboBoxTest, RebuildingKeepsTheSelectionAndDrawsTheChosenIcon)
{
    WaveformComboBox box ("waveforms");
    box.setSize (200, 60);
    box.setSelectedIndex (WaveGenerator::square);

    WaveGenerator edited;
    edited.setStereo (true);
    box.mirror (edited);
    EXPECT_EQ (box.getSelectedIndex(), (int) WaveGenerator::square);

    // The icon is stroked in the picker's icon colour inside the well; without a valid
    // selection the well stays empty.
    const auto iconColour = box.getIcon (WaveGenerator::square)->getStrokeFill().colour;
    const juce::Rectangle<int> inside { 10, 6, 180, 48 };
    EXPECT_GT (pixels::countNear (render (box), inside, iconColour, 40), 20);

    box.setSelectedIndex (-1);
    EXPECT_EQ (pixels::countNear (render (box), inside, iconColour, 40), 0);
}
} // namespace
