/*
 * Draws the stutter's bar history with the grain over it and turns mouse presses into parameter
 * changes. A timer has renderNewColumns() extend an image by the columns recorded since
 * lastPosition, and paint() scales that image twice and adds the markers. Mouse positions go the
 * other way, through setFromMouse() into the position and length parameters. The outer editor
 * hosts this view, places the knobs and writes its two switches straight into the processor's
 * flags.
 */
#include "effect_editors/StutterUI.h"

#include "effects/StutterProcessor.h"
#include "gui_kit/PanelDrawing.h"
#include "gui_kit/StyleSheet.h"

namespace
{
using P = StutterProcessor;

// Clips the requested span to the buffer: with 1000 samples, start 950 and k 100 measure the last
// 50, and start 1000 gives 0. A missing channel, a cleared buffer or an empty span also gives 0.
float channelRms (const juce::AudioBuffer<float>& buffer, int channel, int start, int k)
{
    if (channel >= buffer.getNumChannels() || buffer.hasBeenCleared() || k <= 0)
        return 0.0f;

    start = juce::jlimit (0, buffer.getNumSamples(), start);
    k = juce::jmin (k, buffer.getNumSamples() - start);
    return k > 0 ? buffer.getRMSLevel (channel, start, k) : 0.0f;
}
} // namespace

//==============================================================================
StutterUI::MeasureViewer::MeasureViewer (StutterProcessor& p)
    : processor (&p),
      enabledParam (p.getParam (P::enabledIndex)),
      positionParam (p.getParam (P::positionIndex)),
      lengthParam (p.getParam (P::lengthIndex)),
      image (juce::Image::ARGB, 300, 50, true)
{
    image.clear (image.getBounds(), findColour (Palette::well));
    processor->addChangeListener (this);
    startTimer (50);
}

StutterUI::MeasureViewer::~MeasureViewer()
{
    processor->removeChangeListener (this);
    stopTimer();
}

float StutterUI::MeasureViewer::columnLevel (int start, int k) const
{
    const auto& history = processor->getBarBuffer();
    return (channelRms (history, 0, start, k) + channelRms (history, 1, start, k)) / 2.0f;
}

int StutterUI::MeasureViewer::renderNewColumns()
{
    const auto width = image.getWidth(), height = image.getHeight();
    const auto n = processor->getBarLength();
    auto a = processor->getBarWritePosition();

    if (n <= 0 || width <= 0 || a == lastPosition)
        return 0;

    if (a < lastPosition)   // the history wrapped: complete the picture to the right edge first
        a = n;

    // One column stands for k samples. With a bar of 96000 and an image 1000 wide k is 96, so
    // going from 4800 to 7200 draws from column 50 to 75 and returns 25.
    const auto k = juce::jmax (1, n / width);
    const auto c0 = lastPosition / k, c1 = a / k;

    if (c1 > c0)
    {
        juce::Graphics g (image);
        g.setColour (juce::Colours::black);
        g.fillRect (c0, 0, c1 - c0, height);

        const auto text = findColour (Palette::text);
        // Spans just the new strip, so a stop's position is its column's share of c1 - c0.
        juce::ColourGradient fill (text, (float) c0, 0.0f, text, (float) c1, 0.0f, false);
        fill.clearColours();

        juce::Path outline;
        outline.startNewSubPath (lastPoint);

        // c1 is included so that the strip's outline and gradient reach its right end. Unless the
        // bar ends there, the next strip starts at that column, clears it and measures it again.
        for (int c = c0; c <= c1; ++c)
        {
            const auto level = columnLevel (k * c, k);
            // Silence lies at y 0, the top of the image, and louder levels reach further down.
            lastPoint = { (float) c, level * (float) height };
            outline.lineTo (lastPoint);

            const auto shade = text.withBrightness (juce::jmin (1.0f, text.getBrightness() * level));

            if (c == c0 || c == c1 || ((c % 2) == 0))
                fill.addColour ((double) (c - c0) / (double) (c1 - c0), shade);
        }

        auto area = outline;
        area.lineTo ((float) c1, 0.0f);
        area.lineTo ((float) c0, 0.0f);
        area.closeSubPath();
        g.setGradientFill (fill);
        g.fillPath (area);
        g.setColour (juce::Colours::white);
        g.strokePath (outline, juce::PathStrokeType (1.2f));
    }

    // Less than a column further: drawn once the column is complete. At the end of the bar the
    // next tick starts again from the left edge.
    if (c1 == c0 && a != n)
        return 0;

    lastPosition = a;

    if (lastPosition == n)
    {
        lastPosition = 0;
        lastPoint.x = 0.0f;
    }

    // A bar that became shorter than lastPosition can give c1 < c0; nothing is drawn then, the
    // position restarts at 0 and the count stays at 0.
    return juce::jmax (0, c1 - c0);
}

void StutterUI::MeasureViewer::timerCallback()
{
    // Repainted when the waveform grew or the grain moved; the processor's change messages
    // repaint it for parameter changes.
    const std::array<float, 3> grain { (float) processor->getGrainStart(), processor->getGrainReadPosition(),
                                       enabledParam != nullptr ? enabledParam->getPlainValue() : 0.0f };

    // renderNewColumns() has to stay on the left of the ||: on the right, a moving grain would
    // short-circuit it and the waveform would not grow on that tick.
    if (renderNewColumns() > 0 || grain != lastGrain)
    {
        lastGrain = grain;
        repaint();
    }
}

void StutterUI::MeasureViewer::resized()
{
    // The image has one and a half times the pixels of the half view it fills, in each direction;
    // a view of 692 x 117 gives 1038 x 87. The minimum of 1 keeps it valid at zero size.
    const auto w = juce::jmax (1, (int) (1.5 * getWidth())), h = juce::jmax (1, (int) (1.5 * getHeight() * 0.5));
    image = image.rescaled (w, h);
}

void StutterUI::MeasureViewer::paint (juce::Graphics& g)
{
    updateShiftedColours();
    const auto w = (float) getWidth(), h = (float) getHeight();
    g.fillAll (findColour (Palette::well));

    // The waveform in the lower half, mirrored into the upper half.
    g.drawImage (image, juce::Rectangle<float> (0.0f, h / 2.0f, w, h / 2.0f), juce::RectanglePlacement::stretchToFit);
    // The flip maps y to h / 2 - y, so the image's top edge, the silent line, meets the lower copy
    // at the middle of the view.
    g.drawImageTransformed (image, juce::AffineTransform::scale (w / (float) image.getWidth(), (h / 2.0f) / (float) image.getHeight())
                                       .followedBy (juce::AffineTransform::verticalFlip (h / 2.0f)));

    const auto n = (float) juce::jmax (1, processor->getBarLength());
    g.setColour (juce::Colour (0xffffd700));
    g.fillRect ((float) lastPosition * w / n, 0.0f, 1.0f, h);

    // The grain.
    const auto grain = processor->getGrainLengthSamples() * processor->getPitchTarget();
    const auto start = (float) processor->getGrainStart();
    const bool on = enabledParam != nullptr && enabledParam->getPlainValue() != 0.0f;
    g.setColour (juce::Colour (0xffe0ffff).withAlpha ((juce::uint8) (on ? 178 : 76)));
    g.fillRect (start * w / n, 0.0f, grain * w / n, h);
    g.fillRect ((start + processor->getGrainReadPosition()) * w / n, 0.0f, 1.0f, h);

    // The window grid and the grain grid along the top.
    const auto window = processor->getWindowLengthSamples() * w / n;
    // The limit also guards the loop, which would never end with a step of 0, and keeps the cell
    // width window - 2 positive.
    if (window > 4.0f)
    {
        g.setColour (juce::Colour (0xff808080));
        for (float x = 0.0f; x < w; x += window)
            g.fillRect (x + 1.0f, 2.0f, window - 2.0f, 10.0f);
    }

    const auto unit = processor->getGrainLengthSamples() * w / n;
    if (unit > 4.0f)
    {
        g.setColour (juce::Colour (0xff87ceeb));
        for (float x = 0.0f; x < w; x += unit)
            g.fillRect (x + 1.0f, 14.0f, unit - 2.0f, 5.0f);
    }

    drawGlassOverlay (g, *this);
    drawGraphBackground (g, *this);
}

void StutterUI::MeasureViewer::setFromMouse (juce::Point<float> p)
{
    const auto w = (float) juce::jmax (1, getWidth()), h = (float) juce::jmax (1, getHeight());

    // Left to right is 0 to 1 for the position, and bottom to top is 0 to 1 for the length: y at a
    // quarter of the height gives 0.75. Clamping matters because a drag can leave the view.
    if (positionParam != nullptr)
        positionParam->setNormalisedValue (juce::jlimit (0.0f, 1.0f, p.x / w), true, 0.0);
    if (lengthParam != nullptr)
        lengthParam->setNormalisedValue (juce::jlimit (0.0f, 1.0f, 1.0f - p.y / h), true, 0.0);
}

void StutterUI::MeasureViewer::mouseDown (const juce::MouseEvent& e)
{
    if (enabledParam != nullptr)
        enabledParam->setPlainValue (1.0f);

    // The gestures open before setFromMouse(), so the first change already lies inside them;
    // inGesture lets mouseUp() close only what was opened.
    for (auto* param : { positionParam, lengthParam })
        if (param != nullptr)
            param->beginChangeGesture();

    inGesture = true;
    setFromMouse (e.position);
}

void StutterUI::MeasureViewer::mouseDrag (const juce::MouseEvent& e)
{
    setFromMouse (e.position);
}

void StutterUI::MeasureViewer::mouseUp (const juce::MouseEvent&)
{
    // In Live mode the stutter is on only while the view is pressed.
    if (enabledParam != nullptr && processor->liveParam.getPlainValue() != 0.0f)
        enabledParam->setPlainValue (0.0f);

    if (inGesture)
        for (auto* param : { positionParam, lengthParam })
            if (param != nullptr)
                param->endChangeGesture();

    inGesture = false;
}

//==============================================================================
StutterUI::StutterUI (StutterProcessor& p)
    : processor (&p), sliders (*this, p), measureView (p)
{
    measureView.setName ("measure");
    addAndMakeVisible (measureView);

    for (auto* b : { &gateButton, &dynamicsButton })
    {
        b->setClickingTogglesState (true);
        b->addListener (this);
        addAndMakeVisible (*b);
    }

    // The switches show the effect's flags (both off in a new stutter); opening the editor
    // changes nothing that is heard.
    gateButton.setToggleState (p.replaceInput.load(), juce::dontSendNotification);
    dynamicsButton.setToggleState (p.levelMatch.load(), juce::dontSendNotification);

    setSize (700, 250);
}

StutterUI::~StutterUI()
{
    gateButton.removeListener (this);
    dynamicsButton.removeListener (this);
}

void StutterUI::buttonClicked (juce::Button* b)
{
    if (b == &gateButton)
        processor->replaceInput = gateButton.getToggleState();
    else if (b == &dynamicsButton)
        processor->levelMatch = dynamicsButton.getToggleState();
}

void StutterUI::resized()
{
    const auto w = getWidth(), h = getHeight();

    for (auto* s : sliders)
        s->setBounds ({});

    measureView.setBounds (4, 4, w - 8, h / 2 - 8);
    gateButton.setBounds (4, h / 2 + 4, 100, 25);
    dynamicsButton.setBounds (4, h / 2 + 34, 100, 25);

    // Counts on consecutive parameters from lengthIndex to fadeIndex; the third knob, for example,
    // starts at x 310.
    for (int i = P::lengthIndex; i <= P::fadeIndex; ++i)
        sliders.place (i, { 150 + 80 * (i - P::lengthIndex), h / 2 + 4, 80, 80 });
}
