/*
 * Draws incoming samples as a slowly turning trace over a feedback image that is faded, rotated
 * and zoomed on every frame. renderFrame does all of this and is called from paint, so each paint
 * consumes samples and advances the animation. The motion values are bounded random walks kept
 * between frames, and the last transform and end point are kept too, to shape the next trace.
 * Mouse events set the same two parameters that steer its colour.
 */
#include "gui_kit/views/CircleScope.h"

#include "core/MySharedData.h"
#include "effects/RingModProcessor.h"
#include "gui_kit/PanelDrawing.h"
#include "gui_kit/StyleSheet.h"
#include "gui_kit/views/XYPad.h"
#include "params/MidiParam.h"

#include <cmath>

CircleScope::CircleScope (RingModProcessor* ringModulator)
    : processor (ringModulator), sharedData (getSharedData()), image (juce::Image::ARGB, 600, 600, true)
{
    setOpaque (true);
    startTimer (40);
}

CircleScope::~CircleScope()
{
    stopTimer();
}

int CircleScope::renderFrame()
{
    // Without parameters both controls act as if centred.
    const auto X = xParam != nullptr ? xParam->getNormalisedValue() : 0.5f;
    const auto Y = yParam != nullptr ? yParam->getNormalisedValue() : 0.5f;
    const auto W = (float) image.getWidth();
    const auto H = (float) image.getHeight();
    auto& random = juce::Random::getSystemRandom();

    bool walk = true;
    if (sharedData != nullptr)
    {
        auto& playHead = sharedData->getPlayHead();
        // While the transport plays, the motion changes only during the first beat of a bar; when
        // stopped, it changes on every frame.
        walk = playHead.getBeatInBar() == 1 || ! playHead.isPlaying();
    }

    if (walk)
    {
        const auto r1 = random.nextFloat(), r2 = random.nextFloat(), r3 = random.nextFloat();
        const auto r4 = random.nextFloat(), r5 = random.nextFloat();
        fade = juce::jlimit (0.6f, 0.9f, fade + (0.5f - r1) * 0.01f);
        hueDrift = juce::jlimit (-0.025f, 0.025f, hueDrift + (0.5f - r2) * 0.015f);
        // Y biases the walk: at 1 saturation rises by 0.0125 per frame on average, at 0 it falls
        // by as much, and at 0.5 there is no trend.
        saturation = juce::jlimit (0.0f, 1.0f, saturation + ((Y - 0.5f) * 0.25f + 0.5f - r3) * 0.1f);
        zoom = juce::jlimit (-0.02f, 0.1f, zoom + 0.005f - 0.01f * r4);
        rotation = juce::jlimit (-0.04f, 0.04f, rotation + 0.005f - 0.01f * r5);
    }

    // The hue shift accumulates from frame to frame; X = 0 stops it.
    traceColour = traceColour.withRotatedHue (X * hueDrift).withSaturation (saturation).withAlpha ((juce::uint8) 255);

    const auto r6 = random.nextFloat();
    spin = juce::jlimit (-0.005f, 0.005f, spin + 0.0005f - 0.001f * r6);
    // Keeps the trace from stalling near zero by reversing and enlarging the spin: 0.00005 becomes
    // -0.0005.
    if (std::abs (spin) <= 0.0001f)
        spin = -10.0f * spin;

    int n = 0;
    if (processor != nullptr)
    {
        auto& fifo = processor->scopeFifo;
        // Bounded by both the samples ready and the buffer's size; any surplus stays in the FIFO.
        n = fifo.pop (buffer, juce::jmin (fifo.getNumReady(), (int) juce::numElementsInArray (buffer)));
    }

    juce::Path path;
    const auto previousLast = lastPoint;
    if (n >= 10)
    {
        // Caps the trace at about 150 points: 600 samples use every fourth, and 100 samples use
        // every one.
        const auto step = juce::jmax ((float) n / 150.0f, 1.0f);
        const auto A = juce::jmin (W, H) / 4.0f;
        bool first = true;
        for (float t = 0.0f; t < (float) n; t += step)
        {
            phase += spin;
            // A sample of 1 lies a quarter of the image's shorter side from the centre, and
            // negative samples fall on the opposite side.
            const auto s = buffer[(int) t] * A;
            const juce::Point<float> p (W / 2.0f + s * std::cos (phase), H / 2.0f + s * std::sin (phase));
            auto q = p;
            previousTransform.transformPoint (q.x, q.y);
            // Bends the trace between two positions: the first point fully follows the previous
            // frame's transform, the halfway point half of it, and the end almost none.
            const auto f = 1.0f - t / (float) n;
            const auto point = p + (q - p) * f;
            if (first)
                path.startNewSubPath (point);
            else
                path.lineTo (point);
            first = false;
            lastPoint = point;
        }
    }

    const auto c1 = traceColour.withMultipliedAlpha (fade);
    image.multiplyAllAlphas (fade);
    // Both operations pivot on the centre; the rotation limit of 0.04 is 3.6 degrees per frame.
    const auto T = juce::AffineTransform::rotation (rotation * juce::MathConstants<float>::halfPi, W / 2.0f, H / 2.0f)
                       .scaled (1.0f + zoom, 1.0f + zoom, W / 2.0f, H / 2.0f);
    previousTransform = T;
    {
        juce::Graphics ig (image);
        ig.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        // Drawn from a copy, because reading and writing the same pixels would smear the result.
        ig.drawImageTransformed (image.createCopy(), T);

        const auto bounds = path.getBounds();
        // An empty path, as after fewer than 10 samples, is not stroked, but the old image still
        // fades and turns.
        if (bounds.getWidth() > 0.0f && bounds.getHeight() > 0.0f)
        {
            ig.setGradientFill (juce::ColourGradient (c1, previousLast, traceColour, lastPoint, true));
            ig.strokePath (path, juce::PathStrokeType (1.7f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
            ig.setGradientFill (juce::ColourGradient (juce::Colour (0x00000000), W / 2.0f, H / 2.0f,
                                                      traceColour.withRotatedHue (0.2f), W / 4.0f, H / 4.0f, true));
            ig.strokePath (path, juce::PathStrokeType (1.2f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
        }
    }

    return n;
}

void CircleScope::paint (juce::Graphics& g)
{
    // Leaving before renderFrame means a hidden scope takes no samples from the FIFO.
    if (! isShowing())
        return;

    if (getWidth() < 20 || getHeight() < 20)
    {
        drawInsetBox (g, *this);
        return;
    }

    renderFrame();
    g.fillAll (findColour (Palette::well));
    // The image keeps its own resolution and is stretched to fit inside a one-pixel border.
    g.drawImage (image, juce::Rectangle<float> (1.0f, 1.0f, (float) getWidth() - 2.0f, (float) getHeight() - 2.0f));

    if (xParam != nullptr && yParam != nullptr)
        drawAccentMarker (g, *this, xParam->getNormalisedValue(), yParam->getNormalisedValue());

    drawGlassOverlay (g, *this);
    drawInsetBox (g, *this);
}

void CircleScope::mouseDown (const juce::MouseEvent& e)
{
    // Each event builds its own binding from the same two parameters, so press, drag and release
    // must all pass the same pair.
    XYPadBinding { xParam, yParam }.press (e.getPosition(), getLocalBounds());
}

void CircleScope::mouseDrag (const juce::MouseEvent& e)
{
    XYPadBinding { xParam, yParam }.drag (e.getPosition(), getLocalBounds());
}

void CircleScope::mouseUp (const juce::MouseEvent&)
{
    XYPadBinding { xParam, yParam }.release();
}
