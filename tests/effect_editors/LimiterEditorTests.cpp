// The limiter's editor: the knob grid in its stage colours over the graph's right third, and the
// level display: it drains the stages' FIFOs (newest value leftmost in the time graph), draws
// nothing anew while the transport is stopped, and marks each stage's threshold.

#include "effect_editors/EffectEditorTestSupport.h"

#include "effect_editors/LimiterUI.h"
#include "effects/LimiterProcessor.h"
#include "support/ImageChecks.h"
#include "support/Snapshots.h"

namespace
{
using namespace fervor::test;
using L = LimiterProcessor;
using R = juce::Rectangle<int>;

class LimiterEditorTest : public EffectEditorTest {};

TEST_F (LimiterEditorTest, TheTwelveKnobsSitInAGridOfThreeStagesOverTheGraphsRightThird)
{
    auto rig = makeRig<L>();
    auto* editor = dynamic_cast<LimiterUI*> (rig.editor.get());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getBounds(), R (0, 0, 650, 350));
    EXPECT_EQ (editor->controls.getBounds(), R (433, 10, 206, 340));
    EXPECT_EQ (editor->graph.getBounds(), R (20, 10, 620, 330));
    EXPECT_EQ (editor->getIndexOfChildComponent (&editor->graph), 0);   // under the controls

    const int xs[] = { 10, 61, 113, 164 }, ys[] = { 25, 138, 251 };

    for (int i = 0; i < 12; ++i)
    {
        SCOPED_TRACE (i);
        auto* knob = editor->controls.sliders[i + 1];
        ASSERT_NE (knob, nullptr);
        EXPECT_EQ (knob->getParam(), rig.processor->getParam (i + 1));
        EXPECT_EQ (knob->getBounds(), R (xs[i % 4], ys[i / 4], 40, 50));
        EXPECT_TRUE (knob->forceKnob);
        EXPECT_EQ (knob->findColour (Palette::control), juce::Colour (LimiterGraph::stageColours[i / 4]));
    }

    // "Pregain" and "Post Gain" have no control anywhere.
    for (auto i : { (int) L::preGainIndex, (int) L::postGainIndex })
    {
        EXPECT_TRUE (editor->controls.sliders.bounds (i).isEmpty());
        EXPECT_TRUE (editor->sliders.bounds (i).isEmpty());
    }
}

TEST_F (LimiterEditorTest, TheTimeGraphShowsTheNewestValueLeftmostAndTheThresholdsInTheirBands)
{
    L limiter;
    limiter.loadDefaultPreset = false;
    LimiterGraph graph (limiter);
    graph.setSize (300, 300);

    // A fresh graph starts in the scrolling view; the transport is stopped, so its timer never
    // repaints.
    EXPECT_FALSE (graph.showsTimeGraph());
    shared->getPlayHead().setPosition ({});
    ASSERT_FALSE (shared->getPlayHead().isPlaying());

    auto& fifo = *graph.stageFifo (0, false);
    for (int i = 0; i < 400; ++i)
    {
        const auto v = -(float) i / 10.0f;   // the newest value is -39.9 dB
        fifo.push (&v, 1);
    }

    graph.viewButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return graph.showsTimeGraph(); }));
    EXPECT_GT (graph.drainIntoRings(), 0);
    EXPECT_FLOAT_EQ (graph.newestValue (0, 0), -39.9f);
    EXPECT_FLOAT_EQ (graph.newestValue (0, 1), -39.8f);
    EXPECT_FLOAT_EQ (graph.newestValue (0, LimiterGraph::historyLength - 1), -10.0f);   // the oldest of the last 300
    EXPECT_EQ (graph.drainIntoRings(), 0);

    // The Compress threshold at its maximum draws its line at the top of the first band, the
    // Gate's at its minimum at the bottom edge of the last band.
    limiter.getParam (L::compThresholdIndex)->setNormalisedValue (1.0f, false, 0.0);
    limiter.getParam (L::gateThresholdIndex)->setNormalisedValue (0.0f, false, 0.0);
    juce::Image picture (juce::Image::ARGB, 300, 300, true);
    {
        juce::Graphics g (picture);
        graph.paint (g);
    }
    savePng (picture, "limiter time graph");

    const auto compress = juce::Colour (LimiterGraph::stageColours[0]);
    EXPECT_GE (pixels::countNear (picture, R (3, 0, 60, 1), compress, 40), 30);
    EXPECT_EQ (pixels::countNear (picture, R (3, 150, 60, 1), compress, 10), 0);
}
} // namespace
