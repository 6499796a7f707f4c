/*
 * Draws the levels, outputs and thresholds of three dynamics stages, either as stacked time graphs
 * or as a scrolling picture. The timer only asks for repaints; the FIFOs are drained inside paint,
 * so each paint consumes what has arrived. Both views share values, writePositions and paths but
 * use them differently: the time graph keeps rings read back from the newest value, while the
 * scrolling view refills the arrays from index 0 and keeps its past in imageA.
 */
#include "effect_editors/LimiterGraph.h"

#include "core/MySharedData.h"
#include "effects/LimiterProcessor.h"
#include "gui_kit/StyleSheet.h"

#include <cmath>

namespace
{
// Draws four upright strokes at x = 5, 10, 15 and 20, from y = 20 up to the given tops. The fill
// is transparent, so only the strokes show.
std::unique_ptr<juce::Drawable> barsImage (juce::Colour colour)
{
    juce::Path bars;
    const float tops[] = { 10.0f, 4.0f, 6.0f, 12.0f };

    for (int i = 0; i < 4; ++i)
    {
        bars.startNewSubPath (5.0f * (float) (i + 1), 20.0f);
        bars.lineTo (5.0f * (float) (i + 1), tops[i]);
    }

    auto image = std::make_unique<juce::DrawablePath>();
    image->setPath (bars);
    image->setFill (juce::Colours::transparentBlack);
    image->setStrokeFill (colour);
    image->setStrokeThickness (2.0f);
    return image;
}

/** The path closed down to the bottom edge H: to (0, H), to its right edge at H. */
juce::Path closedToBottom (juce::Path p, float h)
{
    // The right edge is read before the new lines are added. The scrolling curves end at x = 0, so
    // the outline goes down there, along the bottom and back up to their start. The path is a
    // copy, and the caller's stays open.
    const auto right = p.getBounds().getRight();
    p.lineTo (0.0f, h);
    p.lineTo (right, h);
    p.closeSubPath();
    return p;
}
} // namespace

LimiterGraph::LimiterGraph (LimiterProcessor& p)
    : processor (&p), shared (getSharedData())
{
    const juce::Colour gold (0xffffd700);
    const auto normal = barsImage (gold.withMultipliedBrightness (0.5f));
    const auto hover = barsImage (gold);
    // The button makes its own copies of the drawables, so these two may end with the constructor.
    viewButton.setImages (normal.get(), hover.get());
    viewButton.setClickingTogglesState (true);
    viewButton.setEdgeIndent (3);
    viewButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    viewButton.setColour (juce::DrawableButton::backgroundColourId, findColour (Palette::background));
    viewButton.setColour (juce::DrawableButton::backgroundOnColourId, findColour (Palette::background));
    viewButton.setTooltip ("Waveform View");
    viewButton.setWantsKeyboardFocus (false);
    // Needed because the timer asks for no repaint while the transport is stopped.
    viewButton.onClick = [this] { repaint(); };
    addAndMakeVisible (viewButton);

    setMouseCursor (juce::MouseCursor::CrosshairCursor);   // the framework's hand cursor is a GIF its decoder misreads
    // An opaque component has to cover its whole area; both painters start with fillAll.
    setOpaque (true);
    startTimer (40);
}

LimiterGraph::~LimiterGraph()
{
    stopTimer();
}

void LimiterGraph::timerCallback()
{
    // While the transport is stopped nothing new is drawn (the FIFOs fill up meanwhile).
    if (shared->getPlayHead().isPlaying())
        repaint();
}

void LimiterGraph::resized()
{
    const auto w = getWidth(), h = getHeight();

    if (w < 30 || h < 30)
        return;

    viewButton.setBounds (5, 5, 20, 20);
    // Both images start black at the new size, so a resize also clears the scrolled picture.
    imageA = juce::Image (juce::Image::RGB, w, h, true);
    imageB = juce::Image (juce::Image::RGB, w, h, true);
}

SampleFifo* LimiterGraph::stageFifo (int stage, bool output) const noexcept
{
    // This order defines the stage numbers: 0 compressor, 1 expander, 2 gate. The colours and
    // threshold parameters are looked up by the same numbers.
    CompressorProcessor* stages[] = { &processor->compressor, &processor->expander, &processor->gate };

    if (! juce::isPositiveAndBelow (stage, 3))
        return nullptr;

    return output ? &stages[stage]->outputHistory[0] : &stages[stage]->levelHistory[0];
}

float LimiterGraph::stageThreshold (int stage) const noexcept
{
    // The stages' threshold parameters lie four apart, so the gate's is compThresholdIndex + 8.
    auto* param = processor->getParam (LimiterProcessor::compThresholdIndex + 4 * stage);
    return param != nullptr ? param->getNormalisedValue() : 0.0f;
}

float LimiterGraph::newestValue (int k, int i) const noexcept
{
    // i counts back from the newest value at 0. The remainder of a negative number is negative in
    // C++, hence the added length: write position 2 and i = 5 give -4, which becomes historyLength
    // - 4.
    const auto index = ((writePositions[(size_t) k] - 1 - i) % historyLength + historyLength) % historyLength;
    return values[(size_t) k][(size_t) index];
}

int LimiterGraph::drainIntoRings()
{
    int total = 0;
    juce::Array<float> ring;

    for (int k = 0; k < 6; ++k)
    {
        // Even slots hold a stage's level and odd ones its output: k = 3 is the expander's output.
        auto* fifo = stageFifo (k / 2, (k % 2) == 1);

        if (fifo == nullptr || fifo->getNumReady() <= 0)
            continue;

        auto& array = values[(size_t) k];
        // readLatest works on a juce::Array, so the ring is copied in with its older values and
        // copied back afterwards.
        ring.clearQuick();
        ring.addArray (array.data(), historyLength);
        const auto count = fifo->readLatest (ring, writePositions[(size_t) k]);
        std::copy (ring.begin(), ring.end(), array.begin());
        writePositions[(size_t) k] = (writePositions[(size_t) k] + count) % historyLength;
        total += count;
    }

    return total;
}

void LimiterGraph::paint (juce::Graphics& g)
{
    updateShiftedColours();

    if (showsTimeGraph())
        paintTimeGraph (g);
    else
        paintScrolling (g);
}

void LimiterGraph::paintVignette (juce::Graphics& g)
{
    // A radial gradient, clear at the top left and black at the bottom right corner. It darkens
    // what is already drawn, so the painters call it last.
    g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, 0.0f, 0.0f,
                                             juce::Colours::black, (float) getWidth(), (float) getHeight(), true));
    g.fillAll();
}

void LimiterGraph::paintTimeGraph (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight(), band = h / 3.0f;
    g.fillAll (findColour (Palette::well));
    drainIntoRings();

    for (int i = 0; i < 6; ++i)
    {
        auto& path = paths[(size_t) i];
        path.clear();
        path.startNewSubPath (0.0f, 0.0f);   // the bounds always cover 0..1
        path.startNewSubPath (0.0f, 1.0f);

        for (int k = 0; k < historyLength; ++k)
        {
            // The newest value is at the left edge. A value of -50 becomes y = 0.5.
            const juce::Point<float> p ((float) k, -newestValue (i, k) / 100.0f);

            if (k == 0)
                path.startNewSubPath (p);
            else
                path.lineTo (p);
        }

        const auto stage = i / 2;
        const auto stageColour = juce::Colour (stageColours[stage]);
        const float raise[] = { 0.05f, 0.10f, 0.0f, 0.05f, 0.0f, 0.05f };
        const auto c = stageColour.withRotatedHue (raise[i]);

        juce::ColourGradient gradient (juce::Colours::transparentBlack, 0.0f, 0.0f, juce::Colours::transparentBlack, w, 0.0f, false);
        const auto box = juce::Rectangle<float> (4.0f, (float) stage * band + 4.0f, w - 8.0f, band - 8.0f);
        auto shape = path;
        // The fit stretches the path's bounds to the box, so the two anchor points fix the scale:
        // without them a nearly flat curve would be blown up to the full band. While the values
        // stay in -100..0, -50 lies in the middle.
        shape.applyTransform (shape.getTransformToScaleToFit (box, false));

        // Outputs are drawn as lines and levels as faint filled areas.
        if ((i % 2) == 1)
        {
            gradient.addColour (0.1, c);
            gradient.addColour (0.6, c.withAlpha ((juce::uint8) 84));
            g.setGradientFill (gradient);
            g.strokePath (shape, juce::PathStrokeType (1.3f));
        }
        else
        {
            const auto bottom = (float) (stage + 1) * band - 4.0f;
            shape.lineTo (w, bottom);
            shape.lineTo (0.0f, bottom);
            shape.closeSubPath();
            const auto faint = c.withAlpha ((juce::uint8) juce::jmin (255, juce::roundToInt (c.getAlpha() * 0.2f)));
            gradient.addColour (0.1, faint);
            gradient.addColour (0.6, faint);
            g.setGradientFill (gradient);
            g.fillPath (shape);
        }
    }

    if (w - 3.0f > 3.0f)
    {
        for (int k = 0; k < 3; ++k)
        {
            g.setColour (juce::Colour (stageColours[k]));
            // The line lies within its stage's band: threshold 0.75 with a band of 100 px puts
            // stage 1 at 25 + 100 = 125.
            g.fillRect (3, (int) ((1.0f - stageThreshold (k)) * band + (float) k * band), (int) w - 6, 1);
        }
    }

    paintVignette (g);
}

void LimiterGraph::paintScrolling (juce::Graphics& g)
{
    const auto W = (float) imageA.getWidth(), H = (float) imageA.getHeight();
    const auto w = getWidth(), h = getHeight();

    // 1. 2. How many values arrived, then every FIFO drained into its array from index 0.
    auto* compressOut = stageFifo (0, true);
    // Has to be read before the loop below drains the FIFOs. This one count sets the number of
    // steps for all six curves, so they scroll together.
    const auto c = compressOut != nullptr ? compressOut->getNumReady() : 0;
    // The table sets the slots for this view: 4 and 5 hold the expander's level and output, while
    // drainIntoRings keeps those in 2 and 3.
    const int order[][2] = { { 0, 0 }, { 0, 1 }, { 2, 0 }, { 2, 1 }, { 1, 0 }, { 1, 1 } };   // stage, output
    juce::Array<float> drained;

    for (int k = 0; k < 6; ++k)
    {
        auto* fifo = stageFifo (order[k][0], order[k][1] == 1);

        if (fifo == nullptr)
            continue;

        drained.clearQuick();
        // Slots that receive no new value read as 0.
        drained.insertMultiple (0, 0.0f, historyLength);
        const auto count = fifo->readLatest (drained, 0);
        std::copy (drained.begin(), drained.end(), values[(size_t) k].begin());
        writePositions[(size_t) k] = (writePositions[(size_t) k] + count) % historyLength;
    }

    g.fillAll (juce::Colours::black);

    // 4. The new values enter at the left edge; each step shifts what came before.
    const auto shift = juce::AffineTransform (0.995f, 0.0f, 0.005f * W, 0.0f, 0.9995f, 0.0005f * H);

    for (int k = 0; k < 6; ++k)
    {
        auto& path = paths[(size_t) k];
        path.clear();

        if (c < 1)
            continue;

        // Starting at the last point of the previous paint joins the new segment to the curve
        // already in the picture.
        path.startNewSubPath (lastPoints[(size_t) k]);

        for (int i = c - 1; i >= 0; --i)
        {
            // More values can be waiting than the array holds; indices past its end count as 0
            // instead of reading outside it.
            const auto v = i < historyLength ? values[(size_t) k][(size_t) i] : 0.0f;
            lastPoints[(size_t) k] = { 0.0f, -v / 100.0f * H };
            path.lineTo (lastPoints[(size_t) k]);

            // The shift leaves the bottom right corner fixed and moves x = 0 to 0.005 W, so at W =
            // 400 a point goes to 2 and then 3.99. The last point is not shifted and stays at x =
            // 0 for the next paint to continue from.
            if (i != 0)
                path.applyTransform (shift);
        }
    }

    // 5. The previous picture moved right and down and shrunk.
    const auto sx = c < 1 ? 1.0f : std::pow (0.995f, (float) (c - 1));
    // c points make c - 1 shifts, and the old picture gets the same power so that it meets the new
    // segment. With c = 3, sx is 0.990025, and at W = 400 a strip of 3.99 px opens on the left.
    // For c = 0 or 1 the picture stays where it is.
    const auto sy = c < 1 ? 1.0f : std::pow (0.9995f, (float) (c - 1));
    {
        juce::Graphics gb (imageB);
        // The picture goes from one image into the other, so the source is not overwritten while
        // it is being read.
        gb.drawImageTransformed (imageA, juce::AffineTransform (sx, 0.0f, (1.0f - sx) * W, 0.0f, sy, (1.0f - sy) * H));

        // 6. The new segments.
        gb.setColour (juce::Colours::black);
        // imageB still holds an earlier frame, and the moved picture does not reach this strip.
        gb.fillRect (0.0f, 0.0f, (1.0f - sx) * W, H);

        const auto colour = [] (int stage) { return juce::Colour (stageColours[stage]); };

        // The paths are filled or left empty together, so the first one answers for all.
        if (! paths[0].isEmpty())
        {
            gb.setColour (colour (0).withAlpha ((juce::uint8) 128));
            gb.fillPath (closedToBottom (paths[0], H));
            gb.setColour (colour (2).withAlpha ((juce::uint8) 128));
            gb.fillPath (closedToBottom (paths[1], H));
            const auto expandOut = paths[5];
            gb.setColour (colour (1).withAlpha ((juce::uint8) 128));
            gb.fillPath (closedToBottom (paths[5], H));
            gb.setColour (juce::Colours::black);
            // The black area wipes out what was filled below the expander's level curve, so the
            // output's line and second fill have to come after it.
            gb.fillPath (closedToBottom (paths[4], H));
            gb.setColour (juce::Colour (0xff008000));
            gb.strokePath (expandOut, juce::PathStrokeType (2.7f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
            gb.setColour (juce::Colour (0xff008000).withAlpha ((juce::uint8) 128));
            gb.fillPath (closedToBottom (expandOut, H));
        }
    }

    // 7. Shown, and kept for the next paint.
    g.drawImageAt (imageB, 0, 0);
    {
        // Copied before the thresholds and the vignette are drawn. Those go to the screen only; in
        // imageA they would scroll along and darken the picture further with each paint.
        juce::Graphics ga (imageA);
        ga.drawImageAt (imageB, 0, 0);
    }

    // 8. The thresholds.
    if (w - 3 > 3)
    {
        for (int k = 0; k < 3; ++k)
        {
            g.setGradientFill (juce::ColourGradient (juce::Colour (stageColours[k]), 0.0f, 0.0f, juce::Colours::black, (float) w, 0.0f, false));
            // Here the thresholds span the full height, not a band: 0.75 at h = 200 gives row 50.
            g.fillRect (3, (int) ((1.0f - stageThreshold (k)) * (float) h), w - 6, 1);
        }
    }

    paintVignette (g);
}
