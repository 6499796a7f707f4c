/*
 * Polls the processor's response points on a timer, keeps the last ones seen in shown, and
 * repaints only when a point differs. Painting turns that copy into a path and stretches it over
 * the upper half of the editor, so it needs no call to the processor.
 */
#include "effect_editors/MultiBandEQ_UI.h"

#include "effects/MultiBandEQProcessor.h"

MultiBandEQ_UI::MultiBandEQ_UI (MultiBandEQProcessor& p)
    : processor (&p),
      low (p.getParam (MultiBandEQProcessor::lowGainIndex)),
      mid (p.getParam (MultiBandEQProcessor::midGainIndex)),
      midHi (p.getParam (MultiBandEQProcessor::midHiGainIndex)),
      hi (p.getParam (MultiBandEQProcessor::hiGainIndex))
{
    setName ("Three Band EQ");
    setMouseCursor (juce::MouseCursor::CrosshairCursor);   // the framework's hand cursor is a GIF its decoder misreads

    spectrum = std::make_unique<FFTGraphView> (&p.analyser);
    spectrum->setName ("spectrum");
    addAndMakeVisible (*spectrum);

    for (auto* s : { &low, &mid, &midHi, &hi })
        addAndMakeVisible (s);

    // The first copy is taken before the timer starts, so the first paint already has a curve to
    // draw.
    for (int i = 0; i < numCurvePoints; ++i)
        shown[(size_t) i] = p.getResponsePoint (i);

    // setSize() leads straight to resized(), which uses spectrum unchecked, so the view has to
    // exist by now.
    setSize (450, 150);
    startTimer (50);
}

MultiBandEQ_UI::~MultiBandEQ_UI()
{
    // timerCallback() reads the spectrum's bounds, so the timer stops before the view is deleted.
    stopTimer();
    spectrum.reset();
}

void MultiBandEQ_UI::resized()
{
    spectrum->setBoundsRelative (0.0f, 0.0f, 1.0f, 0.6f);
    low.setBoundsRelative (0.0f, 0.6f, 0.25f, 0.4f);
    mid.setBoundsRelative (0.25f, 0.6f, 0.25f, 0.4f);
    midHi.setBoundsRelative (0.5f, 0.6f, 0.25f, 0.4f);
    hi.setBoundsRelative (0.75f, 0.6f, 0.25f, 0.4f);
}

void MultiBandEQ_UI::timerCallback()
{
    bool changed = false;

    for (int i = 0; i < numCurvePoints; ++i)
    {
        const auto v = processor->getResponsePoint (i);

        if (v != shown[(size_t) i])
        {
            shown[(size_t) i] = v;
            changed = true;
        }
    }

    // The curve's box ends at h / 2 and its line is 2 pixels wide, so the extra 2 rows cover the
    // stroke's lower edge.
    if (changed)
        repaint (spectrum->getBounds().getUnion ({ 0, 0, getWidth(), getHeight() / 2 + 2 }));
}

juce::Path MultiBandEQ_UI::makeCurvePath() const
{
    juce::Path p;

    for (int i = 0; i < numCurvePoints; ++i)
    {
        // Screen y grows downwards, so a value of 1 maps to 0 at the top and a value of 0 to 1 at
        // the bottom.
        const auto y = 1.0f - shown[(size_t) i];

        if (i == 0)
            p.startNewSubPath (0.0f, y);
        else
            p.lineTo ((float) i, y);
    }

    // These two bare points draw nothing but stretch the bounds to 0..1. Without them a flat curve
    // would have no height, and the fit in paint() would scale each curve to its own extremes.
    p.startNewSubPath (0.0f, 0.0f);
    p.startNewSubPath (0.0f, 1.0f);
    return p;
}

void MultiBandEQ_UI::paint (juce::Graphics& g)
{
    updateShiftedColours();
    const auto area = spectrum->getBounds();
    g.setColour (findColour (Palette::well));
    g.fillRect (area);

    const auto curve = makeCurvePath();
    const auto bounds = curve.getBounds();
    const auto w = getWidth(), h = getHeight();

    if (bounds.getHeight() > 0.01f && bounds.getWidth() > 1.0f)
    {
        const juce::Rectangle<float> box (10.0f, 10.0f, (float) (w - 20), (float) (h / 2 - 10));
        g.setColour (juce::Colour (0xff808080));
        g.strokePath (curve, juce::PathStrokeType (2.0f),
                      juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit).getTransformToFit (bounds, box));
    }

    {
        juce::Graphics::ScopedSaveState state (g);
        g.setOrigin (area.getPosition());
        g.reduceClipRegion (area.withZeroOrigin());
        drawGlassOverlay (g, *spectrum);
        drawGraphBackground (g, *spectrum);
    }
}
