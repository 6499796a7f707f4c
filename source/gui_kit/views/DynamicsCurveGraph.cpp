/*
 * Draws a compressor's transfer curve and lets its live levels move across it. A timer rebuilds
 * the curve when the compressor has marked it and requests a repaint on each tick; paint then
 * fades a private trail image, stamps the current operating point into it and lays it over the
 * background and shading. The curve is kept in dB units in the processor, and the shading fits a
 * copy of it to the view's size. Mouse input runs the other way, straight into the threshold and
 * ratio parameters.
 */
#include "gui_kit/views/DynamicsCurveGraph.h"

#include "gui_kit/StyleSheet.h"
#include "effects/CompressorProcessor.h"
#include "gui_kit/views/MeterMath.h"
#include "params/MidiParam.h"

#include <cmath>

namespace
{

constexpr int thresholdIndex = 1;
constexpr int ratioIndex = 2;
constexpr int kneeIndex = 5;

float plainValueOf (CompressorProcessor& p, int index)
{
    auto* param = p.getParam (index);
    return param != nullptr ? param->getPlainValue() : 0.0f;
}

/** Fits a path's bounds onto (0, 0, width, height); a bounds side of zero length stays put. */
void fitPath (juce::Path& path, float width, float height)
{
    const auto b = path.getBounds();
    const auto sx = b.getWidth() > 0.0f ? width / b.getWidth() : 1.0f;
    const auto sy = b.getHeight() > 0.0f ? height / b.getHeight() : 1.0f;
    // The translation comes first so that the scaling works from the origin; the other way round,
    // the offset would need scaling too.
    path.applyTransform (juce::AffineTransform::translation (-b.getX(), -b.getY()).scaled (sx, sy));
}
} // namespace

DynamicsCurveGraph::DynamicsCurveGraph (CompressorProcessor& compressor)
    : processor (compressor), image (juce::Image::ARGB, 400, 400, true)
{
    imageGraphics = std::make_unique<juce::Graphics> (image);
    imageGraphics->fillAll (findColour (Palette::well));
    setOpaque (true);
    // The crosshair needs no image (JUCE's Linux dragging-hand cursor decodes a GIF out of bounds).
    setMouseCursor (juce::MouseCursor::CrosshairCursor);
    startTimer (40);
}

DynamicsCurveGraph::~DynamicsCurveGraph()
{
    // The timer stops first so that no tick can start during teardown, and the Graphics goes
    // before the image it draws into.
    stopTimer();
    imageGraphics.reset();
}

// The result is 0 at the threshold, 1 at 0 dB and negative below the threshold. With a threshold
// of -20 dB, a level of -10 dB gives 10 / 20 = 0.5.
float DynamicsCurveGraph::relativeToThreshold (float level, float thresholdDb) noexcept
{
    // A threshold of 0 dB would divide by zero: the scale then ends a thousandth of a dB below.
    const auto span = juce::jmax (-thresholdDb, 0.001f);
    return (MeterMath::levelToDb (level) - thresholdDb) / span;
}

bool DynamicsCurveGraph::updateCurve()
{
    // The exchange clears the mark before any input is read, so a mark set during the rebuild
    // survives and causes another one. When several graphs share a compressor, the first to tick
    // rebuilds and the others return false, yet they draw the same new path.
    if (! processor.curveNeedsUpdate.exchange (false))
        return false;

    auto& curve = processor.transferCurve;
    curve.clear();
    // Two points without lines pin the path's bounds to 0..100 across and -60..0 dB, so that
    // fitPath scales by the full range even when the curve covers only part of it.
    curve.startNewSubPath (0.0f, 0.0f);
    curve.startNewSubPath (100.0f, -60.0f);

    // A rebuild also writes to the compressor: the knee is stored in normalised form before the
    // loop calls computeGain.
    if (auto* kneeParam = processor.getParam (kneeIndex))
        processor.knee = kneeParam->getNormalisedValue();

    bool started = false;
    for (int a = 0; a < 100; ++a)
    {
        // 100 steps cover -60 dB to 0 dB: a = 33 gives -40 dB and therefore lin = 0.01. The result
        // of computeGain is subtracted as a dB amount.
        const auto in = 0.6060606f * (float) a - 60.0f;
        const auto lin = in > -100.0f ? std::pow (10.0f, in * 0.05f) : 0.0f;
        const auto out = in - processor.computeGain (lin);
        const auto d = juce::jlimit (-60.0f, 0.0f, out);

        if (! started)
        {
            curve.startNewSubPath ((float) a, d);
            started = true;
        }
        else if (d >= 0.0f)
        {
            // The curve ends before the first later point that reaches 0 dB; makeShadedArea
            // bridges the gap with its line to (w, 0).
            break;
        }
        else
        {
            curve.lineTo ((float) a, d);
        }
    }

    // Component y grows downwards, so the flip turns -40 dB into y = 40 and puts 0 dB at the top.
    curve.applyTransform (juce::AffineTransform::scale (1.0f, -1.0f));
    return true;
}

void DynamicsCurveGraph::timerCallback()
{
    updateCurve();
    repaint();
}

juce::Path DynamicsCurveGraph::makeShadedArea (const juce::Path& curve, int mode, float w, float h)
{
    juce::Path area (curve);
    fitPath (area, w, h);

    // Modes 1 and 3 close round the bottom right corner and enclose the region below the curve;
    // other modes close round the top left and enclose the region above it.
    if (mode == 1 || mode == 3)
    {
        area.lineTo (w, 0.0f);
        area.lineTo (w, h);
        area.lineTo (0.0f, h);
    }
    else
    {
        area.lineTo (w, 0.0f);
        area.lineTo (0.0f, 0.0f);
        area.lineTo (0.0f, h);
    }
    area.closeSubPath();
    return area;
}

void DynamicsCurveGraph::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    updateShiftedColours();
    drawCurveGraphBackground (g, *this, processor.transferCurve);

    // Shaded area beyond the curve
    const auto mode = processor.compressorMode.load();
    const auto c = findColour (Palette::control);
    const auto m = (float) (juce::jmin (getWidth() / 2, getHeight() / 2) / 4);
    const auto M = (float) (juce::jmax (getWidth() / 2, getHeight() / 2) / 4);
    juce::ColourGradient shade (c.withAlpha ((juce::uint8) 0), (float) (getWidth() / 2) - m, (float) (getHeight() / 2) - M,
                                c.withAlpha ((juce::uint8) 0), (float) (getWidth() / 2) + m, (float) (getHeight() / 2) + M, false);
    shade.addColour (0.5, c.withAlpha ((juce::uint8) 64));
    // This stop lies only 0.005 from the peak, which gives a hard edge on one side and a long ramp
    // on the other. The mode picks the side.
    shade.addColour ((mode == 1 || mode == 3) ? 0.505 : 0.495, c.withAlpha ((juce::uint8) 0));
    if (! processor.transferCurve.isEmpty())
    {
        g.setGradientFill (shade);
        g.fillPath (makeShadedArea (processor.transferCurve, mode, w, h));
    }

    // Trail of the operating point
    image.multiplyAllAlphas (0.85f);
    const auto thr = plainValueOf (processor, thresholdIndex);
    const auto inLevel = 0.5f * (processor.inputLevel[0].load() + processor.inputLevel[1].load());
    const auto outLevel = 0.5f * (processor.outputLevel[0].load() + processor.outputLevel[1].load());
    // The threshold maps to the left and bottom edges of the image and 0 dB to the right and top.
    // The limits keep a very quiet or loud point within one image size of the picture.
    const auto x = (float) image.getWidth() * juce::jlimit (-1.0f, 2.0f, relativeToThreshold (inLevel, thr));
    const auto y = (float) image.getHeight() * (1.0f - juce::jlimit (-1.0f, 2.0f, relativeToThreshold (outLevel, thr)));
    const auto accent = findColour (Palette::accent);
    const auto dot = accent.withRotatedHue ((x + y) / 300.0f);
    imageGraphics->setColour (dot.withAlpha ((juce::uint8) 128));
    imageGraphics->fillEllipse (x - 3.5f, y - 3.5f, 7.0f, 7.0f);
    imageGraphics->setColour (dot);
    imageGraphics->drawEllipse (x - 3.5f, y - 3.5f, 7.0f, 7.0f, 1.0f);
    g.drawImage (image, getLocalBounds().toFloat());

    // Level bar
    const auto r = juce::jlimit (-1.0f, 2.0f, relativeToThreshold (processor.envelopeDisplay[0].load(), thr));
    const auto C = accent.withRotatedHue (0.15f * r);
    g.setGradientFill (juce::ColourGradient (C.withMultipliedAlpha (0.1f), 0.0f, 0.0f, C, 0.0f, h, false));
    g.drawLine (12.0f, 5.0f, 12.0f, 5.0f + (h - 10.0f) * (1.0f - r), 10.0f);

    // Scale
    g.setFont (9.0f);
    g.setColour (findColour (Palette::text).withAlpha ((juce::uint8) 128));
    g.drawText ("0", 5, 5, 10, 10, juce::Justification::left, false);
    g.drawText ("-60 dB", 5, getHeight() - 15, 30, 10, juce::Justification::left, false);
    g.drawText ("0", getWidth() - 12, getHeight() - 15, 10, 10, juce::Justification::left, false);

    drawGraphBackground (g, *this);
}

void DynamicsCurveGraph::resized()
{
    if (getWidth() >= 30 && getHeight() >= 30)
    {
        // The old Graphics must be released before its image is replaced, and a new one made for
        // the new pixels. Below 30 pixels the previous image stays and paint stretches it to fit.
        imageGraphics.reset();
        image = image.rescaled (getWidth(), getHeight());
        imageGraphics = std::make_unique<juce::Graphics> (image);
    }
}

void DynamicsCurveGraph::setFromMouse (juce::Point<int> p, bool begin)
{
    auto* threshold = processor.getParam (thresholdIndex);
    auto* ratio = processor.getParam (ratioIndex);
    if (threshold == nullptr || ratio == nullptr || getWidth() <= 0 || getHeight() <= 0)
        return;

    // The press opens a gesture before the parameter's first change; drags pass false and stay
    // inside it until mouseUp ends it.
    if (begin)
        threshold->beginChangeGesture();
    // The top edge is 1: at a height of 200, y = 50 gives 0.75. The limit matters because a drag
    // can leave the view.
    threshold->setNormalisedValue (juce::jlimit (0.0f, 1.0f, 1.0f - (float) p.y / (float) getHeight()), true, 0.0);
    if (begin)
        ratio->beginChangeGesture();
    ratio->setNormalisedValue (juce::jlimit (0.0f, 1.0f, (float) p.x / (float) getWidth()), true, 0.0);
}

void DynamicsCurveGraph::mouseDown (const juce::MouseEvent& e) { setFromMouse (e.getPosition(), true); }
void DynamicsCurveGraph::mouseDrag (const juce::MouseEvent& e) { setFromMouse (e.getPosition(), false); }

void DynamicsCurveGraph::mouseUp (const juce::MouseEvent&)
{
    if (auto* threshold = processor.getParam (thresholdIndex))
        threshold->endChangeGesture();
    if (auto* ratio = processor.getParam (ratioIndex))
        ratio->endChangeGesture();
}
