// The rhythm editors driven with the mouse and checked where it lands: step chances drawn in the
// step view are heard in the next blocks of an offline render (the glitch machine glitches and the
// chance gate opens only once their steps are drawn), the step view's edges, and the stutter's
// measure view placing the grain and holding the stutter on (momentarily in Live mode).

#include "effect_editors/EffectEditorTestSupport.h"

#include "effect_editors/ChanceSequenceUI.h"
#include "effect_editors/GaterMachineUI.h"
#include "effect_editors/GlitchMachineUI.h"
#include "effect_editors/StutterUI.h"
#include "effects/GaterProcessor.h"
#include "effects/GlitchProcessor.h"
#include "effects/ModulatedEffectRig.h"
#include "effects/StutterProcessor.h"

namespace
{
using namespace fervor::test;

void press (juce::Component& c, float x, float y)   { c.mouseDown (mouseEventAt (c, { x, y })); }
void drag (juce::Component& c, float x, float y)    { c.mouseDrag (mouseEventAt (c, { x, y })); }
void release (juce::Component& c, float x, float y) { c.mouseUp (mouseEventAt (c, { x, y })); }

/** A stroke along the top of the view: every step's chance becomes 1. */
void drawEveryStepFull (juce::Component& view)
{
    press (view, 1.0f, 0.0f);
    for (float x = 0.0f; x <= (float) view.getWidth(); x += 3.0f)
        drag (view, x, 0.0f);
    release (view, (float) view.getWidth(), 0.0f);
}

class RhythmEditorTest : public EffectEditorTest {};

TEST_F (RhythmEditorTest, TheGlitchMachineGlitchesOnceItsStepsAreDrawn)
{
    constexpr double rate = 44100.0;
    constexpr int bar = 88200;   // 120 bpm, 4/4
    GlitchProcessor glitch;
    glitch.loadDefaultPreset = false;
    glitch.filter.enabledParam.setPlainValue (0.0f);
    glitch.getParam (GlitchProcessor::dryIndex)->setPlainValue (-80.0f);   // the input all but muted
    glitch.getParam (GlitchProcessor::lengthIndex)->setPlainValue (1.0f / 64.0f);

    EffectRig rig (glitch, rate, 512, 120.0);
    GlitchMachineUI editor (glitch);
    auto& steps = editor.stepView;
    ASSERT_GT (steps.getWidth(), 80);

    // Every chance starts at 0: a bar of noise goes by without a single glitch.
    auto out = rig.runStereo (whiteNoise (bar, 3));
    EXPECT_LT (rmsOf (out[0], 0, bar), 1.0e-3);
    EXPECT_EQ (glitch.sequence.getLastFiredStep(), -1);

    // Drawn full across the view, every step fires in the next bar: its fragments are heard.
    drawEveryStepFull (steps);
    for (int s = 0; s < ChanceSequence::numSteps; ++s)
        EXPECT_FLOAT_EQ (glitch.sequence.getProbability (s), 1.0f) << s;

    out = rig.runStereo (whiteNoise (bar, 5));
    EXPECT_GT (rmsOf (out[0], bar / 8, bar - bar / 8), 0.05);
    EXPECT_NE (glitch.sequence.getLastFiredStep(), -1);

    // Drawn down to the bottom again, the glitches stop once the last one has played out.
    press (steps, 1.0f, (float) steps.getHeight());
    for (float x = 0.0f; x <= (float) steps.getWidth(); x += 3.0f)
        drag (steps, x, (float) steps.getHeight() + 5.0f);
    rig.runStereo (whiteNoise (bar, 7));
    out = rig.runStereo (whiteNoise (bar, 9));
    EXPECT_LT (rmsOf (out[0], bar / 2, bar / 2), 1.0e-3);
}

TEST_F (RhythmEditorTest, TheChanceGateOpensOnTheStepsDrawnInItsEditor)
{
    constexpr double rate = 48000.0;
    constexpr int stepLength = 6000;   // a sixteenth note at 120 bpm
    GaterProcessor gate;
    gate.loadDefaultPreset = false;
    EffectRig rig (gate, rate, 480, 120.0);
    GaterMachineUI editor (gate);
    auto& steps = editor.stepView;

    // Shut on every step until the steps are drawn.
    auto out = rig.runStereo (std::vector<float> (stepLength * 16, 1.0f));
    EXPECT_LT (out[0][(size_t) (16 * stepLength - 10)], 1.0e-3f);

    // Steps 0..7 drawn full, 8..15 left at 0: the gate is open late in the first half's steps
    // and shut late in the second half's.
    press (steps, 1.0f, 0.0f);
    for (float x = 0.0f; x < (float) steps.getWidth() / 2.0f - 2.0f; x += 2.0f)
        drag (steps, x, -10.0f);
    release (steps, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ (gate.sequence.getProbability (7), 1.0f);
    EXPECT_FLOAT_EQ (gate.sequence.getProbability (8), 0.0f);

    out = rig.runStereo (std::vector<float> (stepLength * 16, 1.0f));
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR (out[0][(size_t) (k * stepLength + stepLength - 10)], k < 8 ? 1.0f : 0.0f, 1.0e-3f) << "step " << k;
}

TEST_F (RhythmEditorTest, TheStepViewMapsItsEdgesToTheFirstAndLastStepAndToFullAndNone)
{
    ChanceSequence sequence;
    ChanceSequenceUI view (sequence);
    view.setSize (320, 100);

    struct Case { float x, y; int step; float chance; bool changes; };
    const Case cases[] = {
        { 0.0f, 0.0f, 0, 1.0f, true },        // the very top: 1
        { 320.0f, 100.0f, 15, 0.0f, true },   // a press at the right edge is step 15; the bottom 0
        { 160.0f, 50.0f, 8, 0.5f, true },
        { 319.0f, -40.0f, 15, 1.0f, true },   // above the top: still 1
        { 321.0f, 0.0f, 15, 1.0f, false },    // beyond the right edge: nothing
        { -1.0f, 0.0f, 0, 1.0f, false },      // left of the view: nothing
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.x) + ", " + juce::String (c.y));
        for (int s = 0; s < ChanceSequence::numSteps; ++s)
            sequence.setProbability (s, 0.25f);

        drag (view, c.x, c.y);

        for (int s = 0; s < ChanceSequence::numSteps; ++s)
            EXPECT_FLOAT_EQ (sequence.getProbability (s), c.changes && s == c.step ? c.chance : 0.25f) << "step " << s;
    }
}

TEST_F (RhythmEditorTest, PressingTheMeasureViewHoldsTheStutterOnMomentarilyInLiveMode)
{
    StutterProcessor stutter;
    stutter.loadDefaultPreset = false;
    StutterUI editor (stutter);
    auto& view = editor.measureView;
    const auto w = (float) view.getWidth(), h = (float) view.getHeight();
    auto* enabled = stutter.getParam (StutterProcessor::enabledIndex);
    auto* position = stutter.getParam (StutterProcessor::positionIndex);
    auto* length = stutter.getParam (StutterProcessor::lengthIndex);

    for (const bool live : { false, true })
    {
        SCOPED_TRACE (live ? "live" : "not live");
        stutter.liveParam.setPlainValue (live ? 1.0f : 0.0f);
        enabled->setPlainValue (0.0f);

        press (view, w / 4.0f, h / 4.0f);
        EXPECT_EQ (enabled->getPlainValue(), 1.0f);
        EXPECT_TRUE (position->isInGesture());
        EXPECT_TRUE (length->isInGesture());
        EXPECT_NEAR (position->getNormalisedValue(), 0.25f, 0.01f);
        EXPECT_GT (length->getNormalisedValue(), 0.7f);   // (snapped to its measures)

        drag (view, w * 2.0f, -h);   // limited to the view
        EXPECT_FLOAT_EQ (position->getNormalisedValue(), 1.0f);
        EXPECT_FLOAT_EQ (length->getNormalisedValue(), 1.0f);

        release (view, w * 2.0f, -h);
        EXPECT_EQ (enabled->getPlainValue(), live ? 0.0f : 1.0f);
        EXPECT_FALSE (position->isInGesture());
        EXPECT_FALSE (length->isInGesture());
    }

    // The two switches write the effect's flags.
    EXPECT_FALSE (stutter.replaceInput.load());
    editor.gateButton.triggerClick();
    editor.dynamicsButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return stutter.replaceInput.load() && stutter.levelMatch.load(); }));
    editor.gateButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return ! stutter.replaceInput.load(); }));
}

TEST_F (RhythmEditorTest, TheMeasureViewDrawsOnlyWhatTheHistoryAdvancedAndWrapsToTheLeft)
{
    constexpr double rate = 44100.0;
    StutterProcessor stutter;
    stutter.loadDefaultPreset = false;
    EffectRig rig (stutter, rate, 512, 120.0);
    StutterUI::MeasureViewer view (stutter);
    view.setSize (400, 100);

    EXPECT_EQ (view.renderNewColumns(), 0);   // nothing recorded yet
    rig.runStereo (whiteNoise (22050, 11));
    const auto columns = view.renderNewColumns();
    EXPECT_GT (columns, 0);
    EXPECT_EQ (view.renderNewColumns(), 0);   // nothing new since
    EXPECT_EQ (view.getLastPosition(), stutter.getBarWritePosition());

    // Past the end of the bar: the picture is completed to the right edge, then starts again
    // from the left.
    rig.runStereo (whiteNoise (80000, 13));
    ASSERT_LT (stutter.getBarWritePosition(), view.getLastPosition());
    view.renderNewColumns();
    EXPECT_EQ (view.getLastPosition(), 0);
    EXPECT_GT (view.renderNewColumns(), 0);
    EXPECT_EQ (view.getLastPosition(), stutter.getBarWritePosition());
}
} // namespace
