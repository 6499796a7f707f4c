// The envelope graph: which stage a pointer position picks, what a drag writes (one pixel is 1 %
// of the range), the stage highlight and glow in the picture, and the synth's version that edits
// the last-started voice's envelope and the synth's own parameters.

#include "editor/ADSR_GenGraph.h"
#include "editor/EditorTestSupport.h"
#include "editor/Synth_ADSR_UI.h"
#include "editor/SynthControlsTestSupport.h"
#include "support/ImageChecks.h"
#include "support/RealMouseEvents.h"
#include "params/MidiParam.h"

#include <gtest/gtest.h>

namespace
{
using namespace fervor::test;

class ADSR_GenGraphTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        defaultStyleSheet();
        for (auto* p : { &env.getAttack(), &env.getDecay(), &env.getRelease() })
            p->setPlainValue (1000.0f);
        env.prepare (44100);   // takes the times
        for (auto [index, value] : { std::pair { ADSR_Generator::attackSlopeParam, 0.2f }, { ADSR_Generator::decaySlopeParam, 0.4f },
                                     { ADSR_Generator::sustainParam, 0.5f }, { ADSR_Generator::releaseSlopeParam, 0.6f } })
            env.getParameter (index).setNormalisedValue (value, false, 0.0);
        graph.setSize (150, 200);
        render (graph);   // the stage widths are known after a paint
    }

    float value (int index) const { return env.getParameter (index).getNormalisedValue(); }

    /** Hovers at x, presses at y and drags by dy. */
    void drag (ADSR_GenGraph& g, float x, float y, float dy)
    {
        g.mouseMove (makeMouseEvent (g, { x, y }, juce::ModifierKeys()));
        g.mouseDown (makeMouseEvent (g, { x, y }));
        g.mouseDrag (dragEvent (g, { x, y }, { x, y + dy }));
    }

    ADSR_Generator env;
    ADSR_GenGraph graph { &env };
};

TEST_F (ADSR_GenGraphTest, DraggingAStageMovesItsParameterOnePercentPerPixel)
{
    // Equal times: attack, decay and release each 80 % / 3 of the width, the sustain 20 %.
    struct Case { float x, dy; int handle, parameter; float expected; };
    const Case cases[] = {
        { 10.0f, 30.0f, ADSR_GenGraph::attackHandle, ADSR_Generator::attackSlopeParam, 0.5f },
        { 60.0f, -30.0f, ADSR_GenGraph::decayHandle, ADSR_Generator::decaySlopeParam, 0.1f },
        { 100.0f, -30.0f, ADSR_GenGraph::sustainHandle, ADSR_Generator::sustainParam, 0.8f },   // up raises the sustain
        { 140.0f, 10.0f, ADSR_GenGraph::releaseHandle, ADSR_Generator::releaseSlopeParam, 0.7f },
        { 100.0f, -80.0f, ADSR_GenGraph::sustainHandle, ADSR_Generator::sustainParam, 1.0f },   // clamped at the top
        { 10.0f, -90.0f, ADSR_GenGraph::attackHandle, ADSR_Generator::attackSlopeParam, 0.0f },
    };

    for (const auto& c : cases)
    {
        const auto before = value (c.parameter);
        drag (graph, c.x, 100.0f, c.dy);
        EXPECT_EQ (graph.getSelectedHandle(), c.handle) << "x " << c.x;
        EXPECT_NEAR (value (c.parameter), c.expected, 1.0e-4f) << "x " << c.x << ", dy " << c.dy;
        env.getParameter (c.parameter).setNormalisedValue (before, false, 0.0);
    }
}

TEST_F (ADSR_GenGraphTest, WithoutTheDecayStageOnlyAttackAndReleaseCanBePicked)
{
    env.setDecayEnabled (false);
    render (graph);

    const auto& f = graph.getFractions();
    EXPECT_FLOAT_EQ (f[1] + f[2], 0.0f);
    EXPECT_NEAR (f[0] + f[3], 1.0f, 1.0e-6f);

    for (int x = 0; x <= graph.getWidth(); x += 5)
    {
        graph.mouseMove (makeMouseEvent (graph, { (float) x, 50.0f }, juce::ModifierKeys()));
        const int h = graph.getSelectedHandle();
        EXPECT_TRUE (h == ADSR_GenGraph::attackHandle || h == ADSR_GenGraph::releaseHandle) << "x " << x << " picked " << h;
    }
}

//==============================================================================
/** The pixels near the stage colour along the sustain line of a 150 x 200 graph at sustain 0.5. */
int sustainLinePixels (const juce::Image& picture, juce::Colour stageColour)
{
    // Sustain 0.5: y = 8 + 100 x 188 / 200; the line runs over the sustain fifth, inset by 4.
    const juce::Rectangle<int> line (4 + (int) (0.55f * 142), 98, (int) (0.2f * 142) - 4, 12);
    return pixels::countNear (picture, line, stageColour, 30);
}

/** The stage colour of a graph at an envelope level. */
juce::Colour stageColourOf (ADSR_GenGraph& graph, float level)
{
    const auto accent = graph.findColour (Palette::accent);
    return accent.withBrightness (0.5f + 0.5f * level).withHue (std::fmod (accent.getHue() + 0.1f * level, 1.0f));
}

void runIntoSustain (ADSR_Generator& env)
{
    env.noteOn (true);
    for (int i = 0; i < 1000 && env.getState() != ADSR_Generator::sustain; ++i)
        env.advance (512);
    ASSERT_EQ (env.getState(), (int) ADSR_Generator::sustain);
}

TEST_F (ADSR_GenGraphTest, HighlightsTheSustainStageWithoutAGlowAndNothingWhenIdle)
{
    const auto accent = graph.findColour (Palette::accent);

    const auto idle = render (graph);
    EXPECT_EQ (sustainLinePixels (idle, accent.withBrightness (0.5f)), 0);

    runIntoSustain (env);
    const auto sustaining = render (graph);
    EXPECT_GT (sustainLinePixels (sustaining, stageColourOf (graph, env.getLevel())), 20);

    // In the attack the glow travels: the picture is brighter somewhere than the still curve.
    env.reset();
    env.noteOn (true);
    env.advance (8820);   // 200 ms into a 1 s attack
    ASSERT_EQ (env.getState(), (int) ADSR_Generator::attack);
    const auto attacking = render (graph);
    EXPECT_GT (pixels::brightness (attacking, { 0, 0, 50, 200 }), pixels::brightness (idle, { 0, 0, 50, 200 }));
}

TEST_F (ADSR_GenGraphTest, SustainHighlightShowsOnScreen)
{
    OnDesktop window (graph);
    if (! window.onDesktop())
        GTEST_SKIP() << "needs a display";

    runIntoSustain (env);

    // The graph's own timer repaints it; the X server's picture shows the highlighted line.
    EXPECT_TRUE (pumpUntil ([&]
    {
        const auto shot = grabScreen (graph.getScreenBounds());
        return shot.isValid() && sustainLinePixels (shot, stageColourOf (graph, env.getLevel())) > 20;
    }, 10000));
}

//==============================================================================
class Synth_ADSR_UITest : public ::testing::Test
{
protected:
    TestSynth s;
};

TEST_F (Synth_ADSR_UITest, FilterEnvelopeDragWritesTheFilterParametersOnly)
{
    Synth_ADSR_UI ui (*s.synth, Synth_ADSR_UI::filterEnvelope);
    ui.setSize (150, 200);
    render (ui);

    auto* voice = s.synth->getActiveVoice();
    ASSERT_NE (voice, nullptr);
    EXPECT_EQ (ui.getGenerator(), &voice->filterEnvelope);

    voice->filterEnvelope.getSustain().setNormalisedValue (0.4f, false, 0.0);
    const int untouched[] = { 5, 7, 8, 9 };
    float before[4];
    for (int i = 0; i < 4; ++i)
        before[i] = s.param (untouched[i]).getNormalisedValue();

    const auto& f = ui.getFractions();
    const float x = 150.0f * (f[0] + f[1] + 0.5f * f[2]);   // the middle of the sustain
    ui.mouseMove (makeMouseEvent (ui, { x, 80.0f }, juce::ModifierKeys()));
    ASSERT_EQ (ui.getSelectedHandle(), (int) ADSR_GenGraph::sustainHandle);
    ui.mouseDown (makeMouseEvent (ui, { x, 80.0f }));
    ui.mouseDrag (dragEvent (ui, { x, 80.0f }, { x, 50.0f }));

    EXPECT_NEAR (voice->filterEnvelope.getSustain().getNormalisedValue(), 0.7f, 1.0e-4f);
    EXPECT_NEAR (s.param (18).getNormalisedValue(), 0.7f, 1.0e-4f);

    const auto indices = Synth_ADSR_UI::synthParameterIndices (Synth_ADSR_UI::filterEnvelope);
    EXPECT_EQ (indices, (std::array<int, 4> { 21, 22, 18, 23 }));
    EXPECT_NEAR (s.param (21).getNormalisedValue(), voice->filterEnvelope.getParameter (ADSR_Generator::attackSlopeParam).getNormalisedValue(), 1.0e-6f);
    EXPECT_NEAR (s.param (23).getNormalisedValue(), voice->filterEnvelope.getParameter (ADSR_Generator::releaseSlopeParam).getNormalisedValue(), 1.0e-6f);

    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ (s.param (untouched[i]).getNormalisedValue(), before[i]) << "parameter " << untouched[i];
}

TEST_F (Synth_ADSR_UITest, FollowsTheVoiceThatStartedLast)
{
    Synth_ADSR_UI ui (*s.synth, Synth_ADSR_UI::volumeEnvelope);
    ui.setSize (150, 200);

    juce::MidiBuffer notes;
    notes.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
    notes.addEvent (juce::MidiMessage::noteOn (1, 64, 0.8f), 1);
    s.render (2, notes);

    auto* last = s.synth->getActiveVoice();
    ASSERT_NE (last, nullptr);
    render (ui);
    EXPECT_EQ (ui.getGenerator(), &last->volumeEnvelope);
    EXPECT_EQ (ui.getGenerator()->getState(), (int) ADSR_Generator::attack);
}
} // namespace
