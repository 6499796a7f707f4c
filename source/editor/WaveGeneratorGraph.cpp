/*
 * Draws a generator's output as a scrolling trace and doubles as an XY pad for a rate and a depth
 * parameter. The timer only asks for a repaint; paint itself takes the new samples from the
 * generator's display queue, adds them as a strip at the right edge of a stored image and draws
 * that image. The write position and the last trace height carry over between frames so that
 * strips join. A shape selector fades in and out with the mouse and writes its choice to the
 * generator.
 */
#include "editor/WaveGeneratorGraph.h"

#include "core/MySharedData.h"
#include "gui_kit/PanelDrawing.h"
#include "params/MidiParam.h"
#include "synth/dsp/WaveGenerator.h"

namespace
{
/** Fewer new samples than this and the picture is left as it is until the next frame. */
constexpr int minimumNewSamples = 11;
} // namespace

WaveGeneratorGraph::WaveGeneratorGraph (WaveGenerator* g)
    : generator (g), sharedData (getSharedData())
{
    // Filled to its full size up front, because samples are later read at positions wrapped by
    // ringSize.
    ring.insertMultiple (0, 0.0f, ringSize);
    image.clear (image.getBounds(), findColour (Palette::well));
    lastTraceY = (float) image.getHeight() * 0.5f;

    addAndMakeVisible (selector);
    selector.setVisible (false);
    selector.addChangeListener (this);

    if (generator != nullptr)
        selector.setSelectedIndex (generator->getWaveType());

    setMouseCursor (juce::MouseCursor::CrosshairCursor);   // the framework's hand cursor is a GIF that its decoder reads out of bounds
    setOpaque (true);
    startTimer (50);
}

WaveGeneratorGraph::~WaveGeneratorGraph()
{
    // The animator may still be fading the selector, so it is stopped before the members go away.
    animator.cancelAllAnimations (false);
    selector.removeChangeListener (this);
}

//==============================================================================
void WaveGeneratorGraph::setGenerator (WaveGenerator* newGenerator)
{
    generator = newGenerator;

    if (generator != nullptr)
        selector.setSelectedIndex (generator->getWaveType());
}

void WaveGeneratorGraph::setParameters (MidiParam* rate, MidiParam* depth)
{
    rateParam = rate;
    depthParam = depth;
    repaint();
}

void WaveGeneratorGraph::showSelector()
{
    // Picks up a shape that was changed elsewhere since the selector was last set.
    if (generator != nullptr)
        selector.setSelectedIndex (generator->getWaveType());

    selector.setAlpha (1.0f);
    selector.setVisible (true);
    // From now on a press on the graph fades the selector out and the release brings it back.
    fadeOnHover = true;
}

void WaveGeneratorGraph::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // A shape chosen here takes effect at the generator's next block (setWaveType also drops the
    // corrections pending for the old shape).
    if (source == &selector && generator != nullptr && juce::isPositiveAndBelow (selector.getSelectedIndex(), (int) WaveformComboBox::numWaveTypes))
        generator->setWaveType (selector.getSelectedIndex());
}

void WaveGeneratorGraph::timerCallback()
{
    if (isShowing())
        repaint();
}

//==============================================================================
void WaveGeneratorGraph::resized()
{
    // Tiny sizes keep the previous image, so it is not recreated with an empty width or height;
    // paint stretches it to fit.
    if (getWidth() < 11 || getHeight() < 11)
        return;

    image = juce::Image (juce::Image::RGB, getWidth(), getHeight(), true);
    image.clear (image.getBounds(), findColour (Palette::well));
    lastTraceY = (float) getHeight() * 0.5f;   // the next strip starts on the centre line
    selector.setBounds (getWidth() - 42, 2, 40, 20);
}

// Needs a generator; paint checks for one before calling.
void WaveGeneratorGraph::drawNewSamples()
{
    auto& fifo = generator->getDisplayFifo();

    if (fifo.getNumReady() < minimumNewSamples)
        return;

    const int n = fifo.readLatest (ring, writePosition);
    if (n <= 0)
        return;

    const int w = image.getWidth(), h = image.getHeight();
    // The whole ring corresponds to the full width: samples worth a quarter of ringSize on a 200
    // pixel image make a strip of 50 pixels.
    const int t = juce::jlimit (0, w, (int) ((double) n * w / ringSize));
    const auto well = findColour (Palette::well);

    // The old picture moves left by the strip's width before the freed columns on the right are
    // cleared.
    image.moveImageSection (0, 0, t, 0, w - t, h);
    image.clear ({ w - t, 0, t, h }, well);

    juce::Graphics g (image);
    // The last column of the old picture, where the previous strip's line ended at lastTraceY.
    const float x0 = (float) (w - t - 1);
    const float mid = (float) h * 0.5f;
    const float depth = depthParam != nullptr ? depthParam->getNormalisedValue() : 1.0f;

    juce::Path line, area;
    line.startNewSubPath (x0, lastTraceY);
    area.startNewSubPath (x0, mid);
    area.lineTo (x0, lastTraceY);

    float x = x0, y = lastTraceY;

    for (int k = 0; k < n; ++k)
    {
        // Half scale: a full-scale oscillator spans the middle half of the height.
        const float v = ring.getUnchecked ((k + writePosition) % ringSize) * 0.5f * depth;
        x = (float) (int) ((float) k / (float) n * (float) t + x0);
        // With a height of 100 and full depth, a sample of 1 lands at y 25, 0 at 50 and -1 at 75;
        // a depth of 0 flattens the trace to the centre line.
        y = (1.0f - (v + 1.0f) * 0.5f) * (float) h;
        line.lineTo (x, y);
        area.lineTo (x, y);
    }

    // Brings the outline back to the centre line, so the fill lies between the trace and the
    // middle.
    area.lineTo (x + 1.0f, y);
    area.lineTo (x + 1.0f, mid);
    lastTraceY = y;

    const auto bright = well.withBrightness (well.getBrightness() + 0.2f);
    juce::ColourGradient fill (bright, 0.0f, (float) h * 0.1f, bright, 0.0f, (float) h * 0.9f, false);
    // At a height of 100 the gradient runs from y 10 to 90, so these stops fall at 46 and 54: the
    // fill fades into the background around the centre line.
    fill.addColour (0.45, well);
    fill.addColour (0.55, well);
    g.setGradientFill (fill);
    g.fillPath (area);

    // Half the brightness range away, wrapped at 1, so the line contrasts with dark and light
    // backgrounds: 0.2 gives 0.7 and 0.8 gives 0.3.
    g.setColour (well.withBrightness (std::fmod (well.getBrightness() + 0.5f, 1.0f)));
    g.strokePath (line, juce::PathStrokeType (1.3f, juce::PathStrokeType::curved, juce::PathStrokeType::square));

    // Moves on only after drawing, since the loop above reads the new samples from the old
    // position.
    writePosition = (writePosition + n) % ringSize;
}

void WaveGeneratorGraph::paint (juce::Graphics& g)
{
    updateShiftedColours();

    if (generator != nullptr)
    {
        drawNewSamples();
        g.drawImage (image, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
    }
    else
    {
        g.fillAll (findColour (Palette::well));
    }

    if (rateParam != nullptr)
        drawAccentMarker (g, *this, rateParam->getNormalisedValue(),
                          depthParam != nullptr ? depthParam->getNormalisedValue() : 0.0f);

    drawGlassOverlay (g, *this);
    drawGraphBackground (g, *this);
}

//==============================================================================
void WaveGeneratorGraph::setPadValues (juce::Point<float> position)
{
    const auto w = (float) juce::jmax (1, getWidth());
    const auto h = (float) juce::jmax (1, getHeight());

    rateParam->setNormalisedValue (juce::jlimit (0.0f, 1.0f, position.x / w), true, 0.0);

    if (depthParam != nullptr)
        depthParam->setNormalisedValue (juce::jlimit (0.0f, 1.0f, 1.0f - position.y / h), true, 0.0);

    repaint();
}

void WaveGeneratorGraph::fadeOutSelector (int milliseconds)
{
    // The framework hides the selector at once and fades a picture of it, so the isVisible tests
    // elsewhere already see it as gone.
    animator.fadeOut (&selector, milliseconds);
}

void WaveGeneratorGraph::mouseEnter (const juce::MouseEvent& e)
{
    ColorShiftingComponent::mouseEnter (e);
    selector.toFront (false);
    animator.fadeIn (&selector, 250);
}

void WaveGeneratorGraph::mouseExit (const juce::MouseEvent& e)
{
    ColorShiftingComponent::mouseExit (e);

    if (isMouseOver (true))
        return;   // moved onto the selector

    if (selector.isVisible())
        fadeOutSelector (1000);
}

void WaveGeneratorGraph::mouseDown (const juce::MouseEvent& e)
{
    if (fadeOnHover && selector.isVisible())
        fadeOutSelector (500);

    if (rateParam == nullptr)
        return;

    // The gestures open before the first value is set and close in mouseUp, so the press and the
    // whole drag count as one edit.
    rateParam->beginChangeGesture();
    if (depthParam != nullptr)
        depthParam->beginChangeGesture();

    setPadValues (e.position);
}

void WaveGeneratorGraph::mouseDrag (const juce::MouseEvent& e)
{
    if (rateParam != nullptr)
        setPadValues (e.position);
}

void WaveGeneratorGraph::mouseUp (const juce::MouseEvent&)
{
    // Comes before the parameter check, so the selector also returns on a graph without a rate
    // parameter.
    if (fadeOnHover)
        animator.fadeIn (&selector, 500);

    if (rateParam == nullptr)
        return;

    rateParam->endChangeGesture();
    if (depthParam != nullptr)
        depthParam->endChangeGesture();
}
