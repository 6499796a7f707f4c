/*
 * Draws an envelope as one curve with its running stage highlighted, and lets the mouse drag the
 * sustain level and the slopes. updateFractions splits the width into attack, decay, sustain and
 * release shares; makeShape builds the curve from them, paint insets and colours it, and mouseMove
 * uses the same shares to pick a handle. Repaints come from the generator's change messages, from
 * the mouse and from a timer that compares shownState with the last state seen. slopeValue and
 * makeShape use the generator unchecked, so their callers test it first.
 */
#include "editor/ADSR_GenGraph.h"

#include "gui_kit/PanelDrawing.h"
#include "params/MidiParam.h"

namespace
{
/** A colour with k added to its hue (wrapping at 1), saturation, brightness and alpha kept. */
juce::Colour withHueAdded (juce::Colour c, float k)
{
    float h = c.getHue() + k;
    h -= std::floor (h);
    return c.withHue (h);
}

/** The parameter that each handle drags, and whether dragging up raises it. */
constexpr int handleParameter[] = { -1, ADSR_Generator::attackSlopeParam, ADSR_Generator::decaySlopeParam,
                                    ADSR_Generator::sustainParam, ADSR_Generator::releaseSlopeParam };
} // namespace

ADSR_GenGraph::ADSR_GenGraph (ADSR_Generator* g)
    : generator (g), listenedTo (g)
{
    setName ("Envelope");
    // The band over the selected handle shows only while the mouse is over the graph, so entering
    // and leaving must repaint too.
    setRepaintsOnMouseActivity (true);

    if (listenedTo != nullptr)
        listenedTo->addChangeListener (this);

    startTimer (50);
    setSize (150, 200);
}

ADSR_GenGraph::~ADSR_GenGraph()
{
    if (listenedTo != nullptr)
        listenedTo->removeChangeListener (this);
}

void ADSR_GenGraph::changeListenerCallback (juce::ChangeBroadcaster*)
{
    repaint();
}

void ADSR_GenGraph::timerCallback()
{
    // The timer follows the envelope as it runs; an envelope at rest with unchanged settings
    // leaves the picture as it is.
    const auto shown = shownState();

    if (shown != lastShown)
    {
        lastShown = shown;
        repaint();
    }
}

std::array<float, 11> ADSR_GenGraph::shownState() const
{
    if (generator == nullptr)
        return {};

    // Only a moving stage draws its progress; a held sustain is still.
    const int stage = generator->getState();
    const bool moving = stage == ADSR_Generator::attack || stage == ADSR_Generator::decay || stage == ADSR_Generator::release;

    // Holds everything paint reads from the generator; a setting that paint starts to use must be
    // added here or the timer will miss its changes.
    return { (float) generator->getAttackTime(), (float) generator->getDecayTime(),
             (float) generator->getReleaseTime(), generator->isDecayEnabled() ? 1.0f : 0.0f,
             slopeValue (ADSR_Generator::sustainParam), slopeValue (ADSR_Generator::attackSlopeParam),
             slopeValue (ADSR_Generator::decaySlopeParam), slopeValue (ADSR_Generator::releaseSlopeParam),
             generator->getLevel(), (float) stage, moving ? (float) generator->getSegmentTime() : 0.0f };
}

//==============================================================================
float ADSR_GenGraph::slopeValue (int parameterIndex) const
{
    return generator->getParameter (parameterIndex).getNormalisedValue();
}

bool ADSR_GenGraph::updateFractions()
{
    if (generator == nullptr)
        return false;

    // Times in ms as the envelope runs them (measures already converted).
    const auto a = (float) generator->getAttackTime();
    const auto d = (float) generator->getDecayTime();
    const auto r = (float) generator->getReleaseTime();

    if (generator->isDecayEnabled())
    {
        // The held level has no length in time, so it gets a fixed fifth of the width and the
        // times share the rest: 100, 300 and 400 ms give 0.1, 0.3, 0.2 and 0.4.
        const float total = a + d + r;
        if (total <= 0.0f)
            return false;
        fractions = { 0.8f * a / total, 0.8f * d / total, 0.2f, 0.8f * r / total };
    }
    else
    {
        const float total = a + r;
        if (total <= 0.0f)
            return false;
        // Without decay, 100 and 300 ms give 0.25, 0, 0 and 0.75; the empty shares keep the
        // indexes the same in both cases.
        fractions = { a / total, 0.0f, 0.0f, r / total };
    }

    return true;
}

// Works in component coordinates with y growing downwards: 0 is the peak and h is zero level.
// Needs the fractions of a successful updateFractions.
ADSR_GenGraph::Shape ADSR_GenGraph::makeShape() const
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const bool withDecay = generator->isDecayEnabled();
    // A sustain of 0.7 gives a drop of 0.3, so at a height of 200 the line lies at y = 60. Without
    // decay the drop is 0 and the release starts from the peak.
    const float sustainDrop = withDecay ? 1.0f - slopeValue (ADSR_Generator::sustainParam) : 0.0f;

    const float xA = w * fractions[0];
    const float xD = w * (fractions[0] + fractions[1]);
    const float xS = w * (fractions[0] + fractions[1] + fractions[2]);
    const float xR = w * (fractions[0] + fractions[1] + fractions[2] + fractions[3]);
    const float yS = h * sustainDrop;
    const float xP = withDecay ? xS : xA;

    // A slope of 0.5 puts each control point halfway between its segment's ends, which draws a
    // straight line; lower values lift the point and bulge the curve upwards. For the release with
    // h = 200 and yS = 60 that is 200 - 0.5 * 140 = 130.
    const juce::Point<float> attackControl (xA * 0.5f, h * slopeValue (ADSR_Generator::attackSlopeParam));
    const juce::Point<float> decayControl ((xA + xD) * 0.5f, yS * slopeValue (ADSR_Generator::decaySlopeParam));
    const juce::Point<float> releaseControl ((xP + xR) * 0.5f,
                                             h - (1.0f - slopeValue (ADSR_Generator::releaseSlopeParam)) * (h - yS));

    Shape shape;
    auto& curve = shape.curve;
    curve.startNewSubPath (0.0f, h);
    curve.quadraticTo (attackControl, { xA, 0.0f });

    if (withDecay)
    {
        curve.quadraticTo (decayControl, { xD, yS });
        curve.lineTo (xS, yS);
    }

    curve.quadraticTo (releaseControl, { xR, h });

    const int stage = generator->getState();
    const auto ms = (float) generator->getSegmentTime();
    auto progressOver = [ms] (double length) { return length > 0.0 ? juce::jlimit (0.0f, 1.0f, ms / (float) length) : 0.0f; };
    auto& highlight = shape.stage;

    switch (stage)
    {
        case ADSR_Generator::attack:
            highlight.startNewSubPath (0.0f, h);
            highlight.quadraticTo (attackControl, { xA, 0.0f });
            shape.progress = progressOver (generator->getAttackTime());
            break;

        case ADSR_Generator::decay:
            highlight.startNewSubPath (xA, 0.0f);
            highlight.quadraticTo (decayControl, { xD, yS });
            shape.progress = progressOver (generator->getDecayTime());
            break;

        case ADSR_Generator::sustain:
            highlight.startNewSubPath (xD, yS);
            highlight.lineTo (xD + 0.2f * w, yS);
            break;

        case ADSR_Generator::release:
            highlight.startNewSubPath (xP, yS);
            highlight.quadraticTo (releaseControl, { xR, h });
            shape.progress = progressOver (generator->getReleaseTime());
            break;

        default:
            break;
    }

    return shape;
}

//==============================================================================
void ADSR_GenGraph::paint (juce::Graphics& g)
{
    updateShiftedColours();
    g.fillAll (findColour (Palette::well));

    const int w = getWidth(), h = getHeight();

    // updateFractions has to run first, as makeShape reads its result, and the size test keeps the
    // inset rectangle below from having no width or height.
    if (updateFractions() && w > 8 && h > 12)
    {
        const float level = generator->getLevel();
        const float totalMs = (float) (generator->getAttackTime() + generator->getDecayTime() + generator->getReleaseTime());
        const float m = totalMs * 0.3f / 20000.0f;   // a hue drift that grows with the envelope's length

        auto shape = makeShape();
        // Both paths take the same transform so the highlight stays on the curve. At 150 by 200
        // they are fitted into 142 by 188 at (4, 8), leaving room for the strokes.
        const auto inset = juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit)
                               .getTransformToFit ({ 0.0f, 0.0f, (float) w, (float) h },
                                                   { 4.0f, 8.0f, (float) w - 8.0f, (float) h - 12.0f });
        shape.curve.applyTransform (inset);
        shape.stage.applyTransform (inset);

        const auto accent = findColour (Palette::accent);
        const auto control = findColour (Palette::control);
        juce::ColourGradient body (withHueAdded (accent, m * 0.5f), (float) w * 0.5f, 0.0f,
                                   withHueAdded (control, m).withBrightness (0.0f), (float) w, (float) h, true);
        body.addColour (0.66, withHueAdded (control, 0.8f * m));
        body.addColour (0.8, withHueAdded (control, m));

        g.setGradientFill (body);
        g.strokePath (shape.curve, juce::PathStrokeType (1.2f, juce::PathStrokeType::curved));
        g.fillPath (shape.curve);
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0xcc));
        g.fillPath (shape.curve);

        const auto stageColour = withHueAdded (accent.withBrightness (0.5f + 0.5f * level), 0.1f * level);
        g.setColour (stageColour);
        g.strokePath (shape.stage, juce::PathStrokeType (2.2f, juce::PathStrokeType::curved));

        if (shape.progress > 0.0f && ! shape.stage.isEmpty())
        {
            // The progress is taken along the path's length, not along x, so the glow moves evenly
            // on steep parts too.
            const auto glowAt = shape.stage.getPointAlongPath (shape.progress * shape.stage.getLength(), {}, 0.6f);
            auto glow = withHueAdded (stageColour, 0.1f * level);
            glow = glow.withBrightness (juce::jmin (1.0f, glow.getBrightness() * (1.0f + 0.3f * level)));
            const float radius = 4.0f + 7.0f * level;
            g.setGradientFill (juce::ColourGradient (glow, glowAt, glow.withAlpha (0.0f), glowAt.translated (radius, 0.0f), true));
            // The gradient is transparent beyond its radius, so filling the whole component
            // colours only the spot.
            g.fillAll();
        }

        if (isMouseOverOrDragging (false) && selectedHandle != noHandle)
        {
            // Handles count from 1 and fractions from 0. For the sustain handle with shares 0.1,
            // 0.3, 0.2 and 0.4 the band runs from 0.4 to 0.6, at a width of 150 from x = 60.8 to
            // 89.2.
            float before = 0.0f;
            for (int i = 0; i < selectedHandle - 1; ++i)
                before += fractions[(size_t) i];
            const float upTo = before + fractions[(size_t) selectedHandle - 1];
            const auto span = (float) w - 8.0f;

            g.setColour (findColour (Palette::text).withAlpha (0.13f));
            g.fillRect (juce::Rectangle<float>::leftTopRightBottom (4.0f + span * before, 4.0f,
                                                                     4.0f + span * upTo, (float) h - 4.0f));
        }
    }

    drawGlassOverlay (g, *this);
    drawGraphBackground (g, *this);
}

//==============================================================================
void ADSR_GenGraph::mouseMove (const juce::MouseEvent& e)
{
    const auto x = (float) e.x;
    const auto w = (float) getWidth();
    float edge = 0.0f;

    // The first handle whose right edge reaches the pointer wins. Without decay the decay and
    // sustain shares are 0, so their edges equal the attack's and this loop never picks them.
    for (int handle = attackHandle; handle <= releaseHandle; ++handle)
    {
        edge += fractions[(size_t) handle - 1];
        if (x <= w * edge)
        {
            selectedHandle = handle;
            break;
        }
    }

    repaint();
}

void ADSR_GenGraph::mouseDown (const juce::MouseEvent&)
{
    if (generator == nullptr)
        return;

    // Start values are kept because mouseDrag works from the whole distance since the press, so
    // clamping at an end does not shift the rest of the drag.
    for (int handle = attackHandle; handle <= releaseHandle; ++handle)
        dragStartValues[(size_t) handle - 1] = generator->getParameter (handleParameter[handle]).getNormalisedValue();
}

void ADSR_GenGraph::mouseDrag (const juce::MouseEvent& e)
{
    if (generator == nullptr || selectedHandle == noHandle)
        return;

    // Down is positive; the sustain level rises as the pointer rises.
    const float d = (float) e.getDistanceFromDragStartY() / 100.0f;
    const float start = dragStartValues[(size_t) selectedHandle - 1];
    // From 0.4, dragging 30 pixels up gives d = -0.3: the sustain rises to 0.7, while a slope
    // falls to 0.1, which lifts its curve towards the pointer as well.
    const float value = selectedHandle == sustainHandle ? start - d : start + d;

    generator->getParameter (handleParameter[selectedHandle])
        .setNormalisedValue (juce::jlimit (0.0f, 1.0f, value), true, 0.0);

    repaint();
}
