// Gestures of the graphs that edit parameters, each heard in the next block of an offline render
// (no message loop between the gesture and the block): the envelope graph's threshold, the graphic
// equaliser's stroke and the parametric equaliser's band handles.

#include "effect_editors/EffectEditorTestSupport.h"

#include "effect_editors/EnvGraph.h"
#include "effect_editors/GraphicEQUI.h"
#include "effect_editors/ParaEQControls.h"
#include "effects/EnvFollowerProcessor.h"
#include "effects/GraphicEQProcessor.h"
#include "effects/ParametricEQProcessor.h"
#include "support/ProcessorWaits.h"

#include <cmath>

namespace
{
using namespace fervor::test;

constexpr double rate = 44100.0;
constexpr int blockSize = 4096;

/** Prepares the processor for offline blocks and lets its start-up jobs finish. */
void prepare (InternalPlugin& p, MySharedData& shared)
{
    p.setPlayHead (&shared.getPlayHead());
    p.prepareToPlay (rate, blockSize);
    ASSERT_TRUE (waitUntilIdle (p));
}

/** One block of a sine through the processor; the RMS of the block's second half (after any
    ramp), left channel, relative to the sine's own RMS. */
float sineGain (InternalPlugin& p, double hz, float amplitude = 0.1f)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (int i = 0; i < blockSize; ++i)
        for (int c = 0; c < 2; ++c)
            buffer.setSample (c, i, amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / rate));

    {
        const juce::ScopedLock sl (p.getCallbackLock());
        p.processBlock (buffer, midi);
    }

    return buffer.getRMSLevel (0, blockSize / 2, blockSize / 2) / (amplitude / std::sqrt (2.0f));
}

void press (juce::Component& c, float x, float y)  { c.mouseDown (mouseEventAt (c, { x, y })); }
void drag (juce::Component& c, float x, float y)   { c.mouseDrag (mouseEventAt (c, { x, y })); }
void release (juce::Component& c, float x, float y) { c.mouseUp (mouseEventAt (c, { x, y })); }

class EditorGestureTest : public EffectEditorTest {};

TEST_F (EditorGestureTest, EnvelopeGraphDragSetsTheThresholdTheNextBlockFollows)
{
    EnvFollowerProcessor follower;
    follower.loadDefaultPreset = false;
    follower.enabledParam.setPlainValue (1.0f);
    prepare (follower, *shared);

    auto* threshold = follower.getParam (EnvFollowerProcessor::thresholdIndex);
    EnvGraph graph (follower, threshold);
    graph.setSize (300, 150);

    // Pressed at the top: the threshold at its maximum; a -23 dB sine stays under it.
    press (graph, 100.0f, -20.0f);
    EXPECT_FLOAT_EQ (threshold->getNormalisedValue(), 1.0f);
    sineGain (follower, 440.0);
    EXPECT_EQ (follower.envelopeLevel[0].load(), 0.0f);

    // Dragged below the bottom: the threshold at its minimum, so the same block starts the envelope.
    drag (graph, 100.0f, 170.0f);
    EXPECT_FLOAT_EQ (threshold->getNormalisedValue(), 0.0f);
    sineGain (follower, 440.0);
    EXPECT_GT (follower.envelopeLevel[0].load(), 0.0f);

    // The graph took both blocks' points from the display FIFOs.
    EXPECT_EQ (graph.drainFifos(), 4);
    EXPECT_EQ (graph.levelWritePos, 2);

    // A graph without a parameter ignores the mouse.
    EnvGraph display (follower);
    display.setSize (300, 150);
    press (display, 10.0f, 10.0f);
    drag (display, 10.0f, 10.0f);
    EXPECT_FLOAT_EQ (threshold->getNormalisedValue(), 0.0f);
}

TEST_F (EditorGestureTest, GraphicEqStrokeSetsTheBandsItCrossesAndTheNextBlockHearsThem)
{
    GraphicEQProcessor eq;
    eq.loadDefaultPreset = false;
    prepare (eq, *shared);

    GraphicEQUI editor (eq);
    const auto w = (float) editor.getWidth(), h = (float) editor.getHeight();
    const auto n = editor.getNumBands();
    constexpr int band = 15;
    const auto centre = GraphicEQProcessor::bandFrequency (band);
    EXPECT_NEAR (sineGain (eq, centre), 1.0f, 0.05f);

    // A press below the bottom edge over one fader pulls that band to its minimum: the next
    // block cancels the band's centre frequency.
    auto* fader = editor.sliders[GraphicEQProcessor::firstBandIndex + band];
    const auto x = (float) fader->getBounds().getCentreX();
    press (editor, x, h + 20.0f);
    EXPECT_EQ (editor.bandAt (x), band);
    EXPECT_FLOAT_EQ (eq.getParam (GraphicEQProcessor::firstBandIndex + band)->getNormalisedValue(), 0.0f);
    EXPECT_TRUE (eq.getParam (GraphicEQProcessor::firstBandIndex + band)->isInGesture());
    EXPECT_LT (sineGain (eq, centre), 0.1f);
    release (editor, x, h + 20.0f);
    EXPECT_FALSE (eq.getParam (GraphicEQProcessor::firstBandIndex + band)->isInGesture());

    // A stroke at half height from the left edge to the right sets every band to about 0.5.
    press (editor, 0.0f, h / 2.0f);
    for (float px = 0.0f; px <= w; px += 2.0f)
        drag (editor, px, h / 2.0f);
    release (editor, w, h / 2.0f);

    for (int b = 0; b < n; ++b)
        EXPECT_NEAR (eq.getParam (GraphicEQProcessor::firstBandIndex + b)->getNormalisedValue(), 0.5f, 0.01f) << "band " << b;

    // Left of the first fader is band 0, right of the last the last band; above the top edge is
    // the maximum.
    press (editor, 1.0f, -30.0f);
    press (editor, w - 1.0f, -30.0f);
    release (editor, w - 1.0f, -30.0f);
    EXPECT_FLOAT_EQ (eq.getParam (GraphicEQProcessor::firstBandIndex)->getNormalisedValue(), 1.0f);
    EXPECT_FLOAT_EQ (eq.getParam (GraphicEQProcessor::firstBandIndex + n - 1)->getNormalisedValue(), 1.0f);

    // A press that lands on a fader reaches the editor's stroke through its mouse listener.
    auto* other = editor.sliders[GraphicEQProcessor::firstBandIndex + 10];
    const auto c = other->getLocalBounds().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    juce::MouseEvent onFader (juce::Desktop::getInstance().getMainMouseSource(), { c.x, -4.0f },
                              juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                              other, other, now, { c.x, -4.0f }, now, 1, false);
    editor.mouseDown (onFader);
    editor.mouseUp (onFader);
    EXPECT_FLOAT_EQ (eq.getParam (GraphicEQProcessor::firstBandIndex + 10)->getNormalisedValue(), 1.0f);
}

TEST_F (EditorGestureTest, ParametricEqHandleDragMovesTheBandTheNextBlockHears)
{
    ParametricEQProcessor eq;
    prepare (eq, *shared);
    EXPECT_NEAR (sineGain (eq, 5000.0), 1.0f, 0.05f);

    ParaEQControls editor (eq);
    auto& graph = editor.graph;
    const auto gw = (float) graph.getWidth();

    // Every band starts level at 10 Hz: the handles lie on each other and the last one (the high
    // shelf) is taken; the band selector follows once the graph's change message arrives.
    const auto start = graph.handlePosition (3);
    press (graph, start.x + 1.0f, start.y + 1.0f);
    EXPECT_EQ (graph.getSelectedIndex(), 3);
    ASSERT_TRUE (pumpUntil ([&] { return editor.bandSelector.getSelectedIndex() == 3; }));
    EXPECT_EQ (editor.getKnobBand(), 3);

    // Dragged to 1 kHz at the top (+20 dB): the next block lifts 5 kHz by about 20 dB.
    drag (graph, gw * (float) ParaFreqGraph::positionOfFrequency (1000.0), 0.0f);
    auto& band = eq.getBand (3);
    EXPECT_NEAR (band.getParam (DynFilterProcessor::freqIndex)->getPlainValue(), 1000.0f, 20.0f);
    EXPECT_NEAR (band.getParam (DynFilterProcessor::gainIndex)->getPlainValue(), 20.0f, 0.01f);
    EXPECT_GT (sineGain (eq, 5000.0), 6.0f);

    // The handle is drawn where the band now is, and the knobs edit that band.
    const auto moved = graph.handlePosition (3);
    EXPECT_NEAR (moved.x, gw * (float) ParaFreqGraph::positionOfFrequency (1000.0), 1.0f);
    EXPECT_NEAR (moved.y, 0.0f, 0.5f);
    EXPECT_EQ (editor.sliders[0]->getParam(), band.getParam (DynFilterProcessor::freqIndex));
    release (graph, 0.0f, 0.0f);
    EXPECT_FALSE (band.getParam (DynFilterProcessor::freqIndex)->isInGesture());

    // Choosing "2" in the selector selects that band in the graph.
    editor.bandSelector.selectedIndex = 1;
    editor.bandSelector.sendSynchronousChangeMessage();
    EXPECT_EQ (graph.getSelectedIndex(), 1);
    EXPECT_EQ (editor.sliders[1]->getParam(), eq.getBand (1).getParam (DynFilterProcessor::gainIndex));
}
} // namespace
