/*
 * Shows scrolling histories of a follower's level and envelope, and sets an optional parameter
 * from the mouse height. The processor fills two FIFOs; the timer drains them into two ring
 * buffers and asks for a repaint when samples arrived or the floor moved. Painting reads the rings
 * from their write positions, oldest sample first, and stretches each path into its own box.
 */
#include "effect_editors/EnvGraph.h"

#include "effects/EnvFollowerProcessor.h"
#include "params/MidiParam.h"

EnvGraph::EnvGraph (EnvFollowerProcessor& s, MidiParam* p)
    : source (&s), param (p)
{
    // Both rings are filled to full length up front because the path builders read them unchecked.
    levelHistory.insertMultiple (0, 0.0f, historyLength);
    envelopeHistory.insertMultiple (0, 0.0f, historyLength);
    // An opaque component must cover its whole area, so paint begins with fillAll.
    setOpaque (true);
    shownFloor = floorDb();
    startTimer (40);
}

EnvGraph::~EnvGraph()
{
    stopTimer();
}

//==============================================================================
void EnvGraph::setFromMouse (const juce::MouseEvent& e)
{
    if (param == nullptr || getHeight() <= 0)
        return;

    // Pixel y grows downwards, hence the subtraction: y = 50 in a height of 200 gives 0.75.
    param->setNormalisedValue (1.0f - (float) e.y / (float) getHeight(), true, 0.0);
}

void EnvGraph::mouseDown (const juce::MouseEvent& e) { setFromMouse (e); }
void EnvGraph::mouseDrag (const juce::MouseEvent& e) { setFromMouse (e); }

//==============================================================================
int EnvGraph::drainFifos()
{
    int read = 0;
    auto& levels = source->graphFifo[EnvFollowerProcessor::levelFifo];
    auto& envelopes = source->graphFifo[EnvFollowerProcessor::envelopeFifo];

    if (levels.getNumReady() > 0)
    {
        const auto n = levels.readLatest (levelHistory, levelWritePos);
        // The position wraps and then points at the oldest sample: in a ring of 400, position 390
        // plus 30 new samples gives 20. Each ring has its own position because the FIFOs may
        // deliver different counts.
        levelWritePos = (levelWritePos + n) % historyLength;
        read += n;
    }

    if (envelopes.getNumReady() > 0)
    {
        const auto n = envelopes.readLatest (envelopeHistory, envelopeWritePos);
        envelopeWritePos = (envelopeWritePos + n) % historyLength;
        read += n;
    }

    return read;
}

float EnvGraph::floorDb() const
{
    // The floor sits 15 below the parameter: -20 gives -35, while -90 would give -105 and is held
    // at -100.
    return param == nullptr ? -100.0f : juce::jlimit (-100.0f, 0.0f, param->getPlainValue() - 15.0f);
}

void EnvGraph::timerCallback()
{
    const auto floor = floorDb();

    // drainFifos stands first so that short-circuiting cannot skip it when the floor has changed
    // too.
    if (drainFifos() > 0 || floor != shownFloor)
    {
        shownFloor = floor;
        repaint();
    }
}

juce::Path EnvGraph::makeLevelPath (float floor) const
{
    // Levels are negated so that quieter lies lower, and are cut at the floor: with a floor of
    // -35, a level of -50 is drawn at 35. The two starting points keep the bounds spanning 0 to v,
    // so quiet passages are not stretched to fill the box.
    const auto v = -floor;
    juce::Path p;
    p.startNewSubPath (0.0f, 0.0f);
    p.startNewSubPath (0.0f, v);

    for (int i = 0; i < historyLength; ++i)
        p.lineTo ((float) i, juce::jmin (-levelHistory.getUnchecked ((levelWritePos + i) % historyLength), v));

    p.lineTo ((float) (historyLength - 1), v);
    p.closeSubPath();
    return p;
}

juce::Path EnvGraph::makeEnvelopePath() const
{
    juce::Path p;
    p.startNewSubPath (0.0f, 0.0f);
    // The points at 0 and 1 fix the vertical scale in the same way for envelope values within that
    // range.
    p.startNewSubPath (0.0f, 1.0f);

    for (int i = 0; i < historyLength; ++i)
        p.lineTo ((float) i, envelopeHistory.getUnchecked ((envelopeWritePos + i) % historyLength));

    p.lineTo ((float) (historyLength - 1), 1.0f);
    return p;
}

void EnvGraph::paint (juce::Graphics& g)
{
    updateShiftedColours();
    g.fillAll (findColour (Palette::well));

    // The FIFOs are drained on the timer; a paint between ticks shows what was taken last.
    const auto w = getWidth(), h = getHeight();
    const auto c = floorDb();
    const auto level = makeLevelPath (c);
    const auto envelope = makeEnvelopePath();

    // A flat path has no height to stretch. A floor of 0 causes this when no level is above 0, and
    // then just the background fill is painted.
    if (level.getBounds().getHeight() >= 0.01f && envelope.getBounds().getHeight() >= 0.01f)
    {
        const auto third = h / 3, twoThirds = 2 * h / 3;
        // At 240 high the level box runs from 80 to 232 and the envelope box from 8 to 88, so they
        // overlap slightly.
        const auto levelBox = juce::Rectangle<float> (4.0f, (float) third, (float) (w - 8), (float) (twoThirds - 8));
        const auto envelopeBox = juce::Rectangle<float> (4.0f, 8.0f, (float) (w - 8), (float) third);

        g.setColour (findColour (Palette::text).withBrightness (0.4f));
        g.strokePath (level, juce::PathStrokeType (0.7f),
                      juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit).getTransformToFit (level.getBounds(), levelBox));
        g.setColour (findColour (Palette::accent).withBrightness (0.4f));
        g.strokePath (envelope, juce::PathStrokeType (1.1f),
                      juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit).getTransformToFit (envelope.getBounds(), envelopeBox));

        if (w > 0 && c != 0.0f)
        {
            g.setColour (juce::Colour (0xffd3d3d3).withAlpha ((juce::uint8) 196));
            g.fillRect (0, twoThirds + third, w, 1);
        }

        drawGraphBackground (g, *this);
        drawGlassOverlay (g, *this);
    }
}
