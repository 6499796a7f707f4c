/*
 * Draws a filter's response over a live spectrum and turns mouse positions into two parameter
 * values. The timer compares a snapshot of everything the curve and handle depend on with the one
 * last drawn, and on a difference rebuilds the path and repaints. The path holds a 0 to 1 position
 * across and raw magnitudes up; yScale and the paint transform turn these into pixels. The
 * processor is held by plain pointer and read on each tick, so it must outlive this component.
 */
#include "effect_editors/DynFilterDisplay.h"

#include "effects/DynFilterProcessor.h"
#include "gui_kit/StyleSheet.h"

#include <cmath>
#include <limits>

DynFilterDisplay::DynFilterDisplay (DynFilterProcessor& p)
    : processor (&p)
{
    setMouseCursor (juce::MouseCursor::CrosshairCursor);   // the framework's hand cursor is a GIF its decoder misreads
    spectrum = std::make_unique<FFTGraphView> (&p.analyser);
    addAndMakeVisible (*spectrum);
    startTimer (50);
}

DynFilterDisplay::~DynFilterDisplay()
{
    stopTimer();
    spectrum.reset();
}

void DynFilterDisplay::resized()
{
    spectrum->setBounds (getLocalBounds());
}

std::vector<double> DynFilterDisplay::settings() const
{
    // The size belongs here because the number of path points follows the width. The design
    // version catches a new design whose parameter values are unchanged.
    std::vector<double> values { (double) getWidth(), (double) getHeight(), (double) designVersion };

    for (int i = 0; i < processor->getNumParams(); ++i)
        values.push_back (processor->getParam (i)->getPlainValue());

    // A missing parameter counts as -1, outside the normalised range, so attaching one also shows
    // up as a change.
    for (auto* p : { xParam, yParam })
        values.push_back (p != nullptr ? p->getNormalisedValue() : -1.0);

    return values;
}

void DynFilterDisplay::timerCallback()
{
    auto now = settings();

    // drawnSettings starts empty, so the first tick differs and builds the first curve.
    if (now == drawnSettings)
        return;

    drawnSettings = std::move (now);
    rebuildResponse();
    repaint();
}

void DynFilterDisplay::rebuildResponse()
{
    responsePath.clear();

    const auto w = getWidth();
    const auto n = w >= 9 ? w - 8 : 0;
    int added = 0;

    for (int i = 0; i < n; ++i)
    {
        const auto b = (double) i / (double) n;
        // Points are evenly spaced in log frequency: b = 0 gives 10 Hz, b = 0.5 about 316 Hz, and
        // b near 1 approaches 10 kHz.
        const auto hz = std::pow (10.0, 3.0 * b + 1.0);
        const auto m = magnitudeAt (hz);

        // One bad value, or no design at all, drops the whole curve, since a NaN would spoil the
        // path's bounds and the scale taken from them.
        if (! std::isfinite (m))
        {
            responsePath.clear();
            break;
        }

        if (i == 0)
            responsePath.startNewSubPath ((float) b, (float) m);
        else
            responsePath.lineTo ((float) b, (float) m);

        ++added;
    }

    // This lone point pulls the bounds down to zero. A response between 0.5 and 2 then measures 2
    // high instead of 1.5, giving a yScale of 0.5.
    if (n > 0 && added == n)
        responsePath.startNewSubPath (0.0f, 0.0f);

    const auto height = responsePath.getBounds().getHeight();
    // The cap equals 1 / 0.02; it avoids dividing by zero for an empty path and keeps a nearly
    // silent response from being blown up.
    yScale = height > 0.02f ? 1.0f / height : 50.0f;
}

void DynFilterDisplay::setDesign (std::unique_ptr<Dsp::Filter> displayDesign)
{
    design = std::move (displayDesign);
    ++designVersion;
}

double DynFilterDisplay::magnitudeAt (double hz)
{
    if (design == nullptr)
        return std::numeric_limits<double>::quiet_NaN();

    // Before the processor has been prepared there is no rate, so 44100 stands in.
    const auto rate = processor->getPreparedRate() > 0.0 ? processor->getPreparedRate() : 44100.0;
    design->setParam (0, rate);
    processor->applyParametersTo (*design);
    // The response takes frequency as a fraction of the rate, held at Nyquist: 10000 Hz at a rate
    // of 16000 would be 0.625 and becomes 0.5.
    return std::abs (design->response (juce::jlimit (0.0, 0.5, hz / rate)));
}

float DynFilterDisplay::yOfMagnitude (float m) const
{
    const auto h = getHeight();
    const auto span = (float) (h >= 9 ? h - 8 : 0);
    // Leaves 4 pixels at both ends: at 200 high, magnitude 0 lies at 196 and the tallest point at
    // 196 - 192 = 4.
    return (float) (h - 4) - m * yScale * span;
}

void DynFilterDisplay::paintOverChildren (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    const auto span = (float) (w >= 9 ? w - 8 : 0);

    g.setColour (juce::Colour (0xff006400));
    g.fillRect (1.0f, yOfMagnitude (1.0f), (float) (w - 2), 1.0f);

    // The vertical part must match yOfMagnitude, or the curve and the unity line would disagree.
    const auto toPixels = juce::AffineTransform::scale (span, -yScale * (float) (h >= 9 ? h - 8 : 0))
                              .translated (0.0f, (float) (h - 4));
    g.setColour (juce::Colour (0xffdaa520));
    g.strokePath (responsePath, juce::PathStrokeType (1.0f), toPixels);

    g.setColour (findColour (Palette::text));
    g.drawRect (0, 0, w, h, 1);

    if (xParam != nullptr && yParam != nullptr)
    {
        const auto x = (float) w * xParam->getNormalisedValue();
        const auto y = (float) h * (1.0f - yParam->getNormalisedValue());
        g.setColour (juce::Colour (0xffff4500));
        g.drawEllipse (x - 5.0f, y - 5.0f, 10.0f, 10.0f, 1.0f);
    }
}

void DynFilterDisplay::setFromMouse (const juce::MouseEvent& e)
{
    const auto w = (float) getWidth(), h = (float) getHeight();

    if (w <= 0.0f || h <= 0.0f)
        return;

    // A drag can leave the component, so the position is clamped: x = 450 in a width of 400 gives
    // 1.
    if (xParam != nullptr)
        xParam->setNormalisedValue (juce::jlimit (0.0f, 1.0f, e.position.x / w), true, 0.0);

    if (yParam != nullptr)
        yParam->setNormalisedValue (juce::jlimit (0.0f, 1.0f, (h - e.position.y) / h), true, 0.0);
}

void DynFilterDisplay::mouseDown (const juce::MouseEvent& e)
{
    // The gesture opens before the first value is set and mouseUp closes it, so the whole drag
    // lies inside one gesture.
    for (auto* p : { xParam, yParam })
        if (p != nullptr)
            p->beginChangeGesture();

    setFromMouse (e);
}

void DynFilterDisplay::mouseDrag (const juce::MouseEvent& e)
{
    setFromMouse (e);
    // Moves the handle at once; the curve itself follows on the next timer tick.
    repaint();
}

void DynFilterDisplay::mouseUp (const juce::MouseEvent&)
{
    for (auto* p : { xParam, yParam })
        if (p != nullptr)
            p->endChangeGesture();
}
