/*
 * Shows a scrolling record of a compressor's input, output and gain. Painting drives it: each
 * paint drains the first channel's three FIFOs into rings, moves the image left by the number of
 * new values and draws only the freed strip on the right. The rings share one write index and,
 * from a width and height of 30 pixels up, hold one value per pixel column, which lets the mouse
 * readout find a value from its x position. Dragging in the graph sets the threshold, while the
 * small button changes the rate at which history is recorded.
 */
#include "gui_kit/views/HistoryGraph.h"

#include "gui_kit/StyleSheet.h"
#include "effects/CompressorProcessor.h"
#include "gui_kit/controls/IconLookup.h"
#include "params/MidiParam.h"

#include <cmath>

namespace
{
constexpr int thresholdIndex = 1;

float valueAt (const juce::Array<float>& ring, int k)
{
    // An index outside the ring reads as 0, so callers need no range check of their own.
    return juce::isPositiveAndBelow (k, ring.size()) ? ring.getUnchecked (k) : 0.0f;
}

/** Replaces the gradient's colour points, in position order, with the given colours (only the
    points the gradient has). */
juce::ColourGradient recoloured (juce::ColourGradient g, std::initializer_list<juce::Colour> colours)
{
    int i = 0;
    for (auto c : colours)
    {
        // The gradient may have fewer points than colours are given, because a point added at
        // position 0 replaces the first one instead of adding another.
        if (i >= g.getNumColours())
            break;
        g.setColour (i++, c);
    }
    return g;
}

juce::Path closedToBottom (const juce::Path& path, float bottom)
{
    juce::Path area (path);
    // The bounds come from the original path and include its bare anchor points, so the area
    // reaches the right edge of the image although the last value lies one column before it.
    const auto b = path.getBounds();
    area.lineTo (b.getRight(), bottom);
    area.lineTo (b.getX(), bottom);
    area.closeSubPath();
    return area;
}
} // namespace

//==============================================================================
HistoryGraph::ZoomButton::ZoomButton (CompressorProcessor& compressor) : processor (compressor) {}

float HistoryGraph::ZoomButton::zoomForDrag (float startZoom, float dx, float dy) noexcept
{
    // Moving right or up raises the value by 10 per pixel. From 500, dx = 12.5 rounds to 12 and dy
    // = -3 adds 3, which gives 500 + 150 = 650.
    const auto steps = std::nearbyint (dx) - std::nearbyint (dy); // ties to even
    return juce::jlimit (100.0f, 2000.0f, startZoom + 10.0f * (float) steps);
}

void HistoryGraph::ZoomButton::mouseDown (const juce::MouseEvent&)
{
    // Each drag event computes the rate from this starting value and the total offset, so rounding
    // and limiting do not build up over a drag.
    startZoom = processor.historyRate.load();
}

void HistoryGraph::ZoomButton::mouseDrag (const juce::MouseEvent& e)
{
    const auto offset = e.position - e.mouseDownPosition;
    processor.historyRate = zoomForDrag (startZoom, offset.x, offset.y);
    repaint();
}

void HistoryGraph::ZoomButton::paint (juce::Graphics& g)
{
    // Over the range 100..2000, z runs from 0 to 0.95. In a button 22 wide, the icon's half size s
    // then grows from 5.5 to about 10.3 and stays within the half width of 11.
    const auto z = (processor.historyRate.load() - 100.0f) / 2000.0f;
    const auto s = (float) ((double) getWidth() * (0.25 + 0.23 * z));
    const auto half = (float) (getWidth() / 2);
    if (auto* icon = findStyleSheetIcon (*this, 62))
        icon->drawWithin (g, { half - s, half - s, 2.0f * s, 2.0f * s }, juce::RectanglePlacement::stretchToFit, 1.0f);
}

//==============================================================================
HistoryGraph::HistoryGraph (CompressorProcessor& compressor)
    : processor (compressor), image (juce::Image::ARGB, 400, 400, true), zoomButton (compressor)
{
    imageGraphics = std::make_unique<juce::Graphics> (image);
    imageGraphics->fillAll (findColour (Palette::background));
    inputHistory.insertMultiple (0, 0.0f, historyLength);
    outputHistory.insertMultiple (0, 0.0f, historyLength);
    gainHistory.insertMultiple (0, 0.0f, historyLength);
    addAndMakeVisible (zoomButton);
    setOpaque (true);
    setMouseCursor (juce::MouseCursor::CrosshairCursor);
    startTimer (40);
}

HistoryGraph::~HistoryGraph()
{
    stopTimer();
    imageGraphics.reset();
}

int HistoryGraph::renderNewValues()
{
    // Waits for at least 10 values so that each strip is worth the cost of scrolling and
    // redrawing.
    if (processor.levelHistory[0].getNumReady() < 10)
        return 0;

    const auto a = processor.levelHistory[0].readLatest (inputHistory, writeIndex);
    const auto b = processor.gainHistory[0].readLatest (gainHistory, writeIndex);
    const auto c = processor.outputHistory[0].readLatest (outputHistory, writeIndex);
    // All three reads start at the same ring position, and the smallest count is used so that each
    // new column has an input, an output and a gain value.
    const int n = juce::jmin (a, b, c);
    if (n <= 0)
        return 0;
    writeIndex = (writeIndex + n) % historyLength;

    const int W = image.getWidth();
    const int H = image.getHeight();
    // Moves the existing picture left by n pixels, one per value, and leaves the rightmost n
    // columns to be painted over.
    image.moveImageSection (0, 0, n, 0, W - n, H);

    const auto mode = processor.compressorMode.load();
    const auto fW = (float) W;
    juce::Path inPath, outPath, gainPath;
    // Bare points at 0 and 100 anchor the vertical range, since levels are stored negated: 0 dB is
    // 0 and -100 dB is 100. Without them, each strip would be scaled to its own peaks and
    // neighbouring strips would not line up.
    inPath.startNewSubPath (fW, 0.0f);
    inPath.startNewSubPath (fW, 100.0f);
    outPath.startNewSubPath (fW, 0.0f);
    outPath.startNewSubPath (fW, 100.0f);
    // Modes 1 and 3 get a range of 40 dB either way with zero gain in the middle; other modes get
    // 0 to -60 dB with zero gain at the top.
    if (mode == 1 || mode == 3)
    {
        gainPath.startNewSubPath (fW, 40.0f);
        gainPath.startNewSubPath (fW, -40.0f);
    }
    else
    {
        gainPath.startNewSubPath (fW, 0.0f);
        gainPath.startNewSubPath (fW, 60.0f);
    }
    // The last column of the previous strip was W - 1 and has just moved to W - 1 - n. Starting
    // there with the remembered values joins the new lines to the old ones.
    const auto startX = (float) (W - n - 1);
    inPath.startNewSubPath (startX, lastInput);
    outPath.startNewSubPath (startX, lastOutput);
    gainPath.startNewSubPath (startX, lastGain);

    for (int i = 0; i < n; ++i)
    {
        // Walks from the oldest new value to the newest. With a length of 400, n = 10 and a write
        // index that went from 395 to 5, i = 0 gives 395 and i = 9 gives 4. Adding the length
        // first keeps the sum from going negative for n up to that length.
        const auto k = (writeIndex + i + historyLength - n) % historyLength;
        const auto x = (float) (int) (W - n + i);
        lastInput = -valueAt (inputHistory, k);
        lastOutput = -valueAt (outputHistory, k);
        lastGain = -valueAt (gainHistory, k);
        inPath.lineTo (x, lastInput);
        outPath.lineTo (x, lastOutput);
        gainPath.lineTo (x, lastGain);
    }

    // Places 0 dB at a third of the height and -100 dB at five sixths. The output takes the
    // input's transform, so both can be compared on one scale.
    const auto fit = inPath.getTransformToScaleToFit ((float) (W - n - 1), (float) (H / 3), (float) (n + 1), (float) (H / 2), false);
    inPath.applyTransform (fit);
    outPath.applyTransform (fit);
    gainPath.applyTransform (gainPath.getTransformToScaleToFit ((float) (W - n - 1), 4.0f, (float) (n + 1), (float) (H / 2 - 4), false));

    // Background of the new strip, with the threshold marked in blue
    const auto compH = (float) juce::jmax (1, getHeight());
    auto* threshold = processor.getParam (thresholdIndex);
    const auto thr = threshold != nullptr ? threshold->getPlainValue() : 0.0f;
    const auto inBounds = inPath.getBounds();
    const auto N = (inBounds.getBottom() - (thr + 100.0f) / 120.0f * inBounds.getHeight()) / compH;
    const auto control = findColour (Palette::control);
    const auto D = findColour (Palette::well).interpolatedWith (juce::Colour (0xff000000), 0.5f);
    juce::ColourGradient G (D, 0.0f, 0.0f, control, 0.0f, compH, false);
    // Gradient positions must lie within 0..1, so stops near or beyond an edge are clamped.
    const auto stop = [] (float p) { return (double) juce::jlimit (0.0f, 1.0f, p); };
    G.addColour (stop (N - 0.05f), D.interpolatedWith (control, juce::jlimit (0.0f, 1.0f, N - 0.2f)));
    G.addColour (stop (N), juce::Colour (0xff0000ff));
    G.addColour (stop (N + 0.05f), D.interpolatedWith (control, juce::jlimit (0.0f, 1.0f, N + 0.2f)));
    if (G.getNumColours() > 2)
        G.setColour (2, control.withMultipliedBrightness (0.2f).withRotatedHue (-0.1f));

    // The painting order matters from here: the background covers the stale pixels of the strip,
    // then come the input, the output over it and the gain line on top.
    imageGraphics->setGradientFill (G);
    const auto strip = juce::jmin (getWidth(), n);
    imageGraphics->fillRect (getWidth() - strip, 0, strip, getHeight());

    const auto fH = (float) H;
    const auto T = findColour (Palette::text).withRotatedHue (0.066f);

    // Input area and line
    auto inFill = control.withMultipliedBrightness (0.6f).withRotatedHue (-0.07f);
    imageGraphics->setGradientFill (recoloured (G, { inFill, inFill, control.withMultipliedBrightness (0.66f).withRotatedHue (-0.07f),
                                                     control.withMultipliedBrightness (0.5f).withRotatedHue (-0.07f),
                                                     control.withMultipliedBrightness (0.5f).withRotatedHue (-0.07f) }));
    imageGraphics->fillPath (closedToBottom (inPath, fH));
    const juce::PathStrokeType thin (0.7f, juce::PathStrokeType::curved, juce::PathStrokeType::butt);
    imageGraphics->setColour (T.withBrightness (0.4f).withRotatedHue (-0.07f));
    imageGraphics->strokePath (inPath, thin);

    // Output area and line
    const bool upward = mode == 1 || mode == 3;
    const auto white = T.interpolatedWith (juce::Colour (0xffffffff), 0.75f);
    // Modes 1 and 3 use a more transparent output fill, so more of the input area shows through
    // from beneath.
    if (upward)
        imageGraphics->setGradientFill (recoloured (G, { white.withMultipliedAlpha (0.6f), T.withMultipliedBrightness (1.1f).withMultipliedAlpha (0.5f),
                                                         T.withMultipliedBrightness (0.9f).withMultipliedAlpha (0.3f),
                                                         control.withAlpha ((juce::uint8) 102), control.withAlpha ((juce::uint8) 102) }));
    else
        imageGraphics->setGradientFill (recoloured (G, { white, T.withMultipliedBrightness (1.1f).withAlpha ((juce::uint8) 178),
                                                         T.withMultipliedBrightness (0.9f).withAlpha ((juce::uint8) 128),
                                                         control.withAlpha ((juce::uint8) 178), control.withAlpha ((juce::uint8) 178) }));
    imageGraphics->fillPath (closedToBottom (outPath, fH));
    imageGraphics->setColour (T.withBrightness (0.8f));
    imageGraphics->strokePath (outPath, thin);

    imageGraphics->setColour (findColour (Palette::accent));
    imageGraphics->strokePath (gainPath, thin);
    return n;
}

void HistoryGraph::paint (juce::Graphics& g)
{
    renderNewValues();
    g.drawImageAt (image, 0, 0);

    // Passing false leaves out child components, so the readout disappears while the mouse is over
    // the zoom button.
    if (isMouseOver (false))
    {
        const auto mx = getMouseXYRelative().x;
        // The rightmost column is the newest value: with width and length 400 and a write index of
        // 5, mx = 399 gives 404 % 400 = 4. The second modulo brings a negative remainder back into
        // range.
        const auto k = ((mx - getWidth() + writeIndex + historyLength) % historyLength + historyLength) % historyLength;
        const auto h = (float) getHeight();

        g.setColour (findColour (Palette::text));
        for (auto v : { valueAt (inputHistory, k), valueAt (outputHistory, k) })
        {
            // Follows the same scale as the input and output lines: 0 dB lies at 0.3333 of the
            // height and -50 dB at 0.5833.
            const auto y = (int) ((0.8333f - 0.5f * juce::jlimit (0.0f, 1.0f, (v + 100.0f) / 100.0f)) * h);
            g.fillEllipse ((float) mx - 2.0f, (float) y - 2.0f, 4.0f, 4.0f);
            g.drawText (juce::String (v, 1), mx + 3, y, 40, 20, juce::Justification::centredLeft, true);
        }

        g.setColour (findColour (Palette::accent));
        const auto gv = valueAt (gainHistory, k);
        const auto y = (int) ((0.5f - 0.5f * juce::jlimit (0.0f, 1.0f, (gv + 60.0f) / 60.0f)) * h + 4.0f);
        g.fillEllipse ((float) mx - 2.0f, (float) y - 2.0f, 4.0f, 4.0f);
        g.drawText (juce::String (gv, 1), mx + 3, y, 40, 20, juce::Justification::centredLeft, true);
    }
}

void HistoryGraph::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    if (w >= 30 && h >= 30)
    {
        imageGraphics.reset();
        image = image.rescaled (w, h);
        imageGraphics = std::make_unique<juce::Graphics> (image);

        // The rings take the new width to keep one value per column. Growing appends zeros and
        // shrinking cuts the end, so the write index is wrapped to stay inside the new length.
        historyLength = w;
        inputHistory.resize (w);
        outputHistory.resize (w);
        gainHistory.resize (w);
        writeIndex %= historyLength;
    }
    zoomButton.setBounds (w - 25, 3, 22, 22);
}

void HistoryGraph::mouseDrag (const juce::MouseEvent& e)
{
    // The top edge sets 1 and the bottom edge 0; positions outside the view are limited to those
    // ends, and the height test prevents a division by zero.
    if (auto* threshold = processor.getParam (thresholdIndex))
        if (getHeight() > 0)
            threshold->setNormalisedValue (juce::jlimit (0.0f, 1.0f, 1.0f - (float) e.y / (float) getHeight()), true, 0.0);
}
