/*
 * Plots paired left and right samples as dots and a line in an image that is fed back into itself.
 * The timer does the drawing through renderFrame, and paint only shows the result with the
 * parameter marker and overlays on top. Rotation, scale and fade persist between frames and wander
 * at random during one beat of the bar, while the smoothed level steers the colour of the trace.
 * Mouse events go to an XYPadBinding made from the two public parameter pointers.
 */
#include "gui_kit/views/Goniometer.h"

#include "core/MySharedData.h"
#include "core/dsp/SampleFifo.h"
#include "gui_kit/PanelDrawing.h"
#include "gui_kit/StyleSheet.h"
#include "gui_kit/views/MeterMath.h"
#include "gui_kit/views/XYPad.h"
#include "params/MidiParam.h"

#include <cmath>

Goniometer::Goniometer (SampleFifo& left, SampleFifo& right)
    : leftFifo (left), rightFifo (right), sharedData (getSharedData()),
      image (juce::Image::ARGB, 400, 400, true)
{
    leftBuffer.insertMultiple (0, 0.0f, 200);
    rightBuffer.insertMultiple (0, 0.0f, 200);
    imageGraphics = std::make_unique<juce::Graphics> (image);

    saturationScale = 1.4f;
    baseHueShift = 0.5f;
    setOpaque (true);
    startTimer (50);
}

Goniometer::~Goniometer()
{
    stopTimer();
    imageGraphics.reset();
}

void Goniometer::timerCallback()
{
    repaint();
    renderFrame();
}

int Goniometer::renderFrame()
{
    // The left FIFO's count sets the number of points for both channels. With fewer than 20 ready,
    // the frame is skipped entirely, so the picture neither fades nor turns.
    const int n = leftFifo.getNumReady();
    if (n < 20)
        return 0;

    if (leftBuffer.size() < n)
    {
        leftBuffer.resize (n);
        rightBuffer.resize (n);
    }
    leftFifo.readLatest (leftBuffer, 0);
    rightFifo.readLatest (rightBuffer, 0);

    // The condition holds for every frame within that beat, so several small random steps can
    // follow each other. Each step moves rotation and scale by at most 0.01 and fade by at most
    // 0.05, and the fade limit of 0.99 makes old pixels lose some alpha in each drawn frame.
    if (sharedData != nullptr && sharedData->getPlayHead().getBeatInBar() == 1)
    {
        auto& random = juce::Random::getSystemRandom();
        const auto r1 = random.nextFloat();
        const auto r2 = random.nextFloat();
        const auto r3 = random.nextFloat();
        rotation = (float) juce::jlimit (-0.05, 0.05, (double) rotation + 0.01 - 0.02 * r1);
        scale = (float) juce::jlimit (0.95, 1.5, (double) scale + 0.01 - 0.02 * r2);
        fade = (float) juce::jlimit (0.5, 0.99, (double) fade + 0.05 - 0.1 * r3);
    }

    image.multiplyAllAlphas (fade);

    const int W = image.getWidth();
    const int H = image.getHeight();
    const auto text = findColour (Palette::text);
    juce::Path path;

    for (int i = 0; i < n; ++i)
    {
        const auto L = i < leftBuffer.size() ? leftBuffer.getUnchecked (i) : 0.0f;
        const auto R = i < rightBuffer.size() ? rightBuffer.getUnchecked (i) : 0.0f;
        // Full scale reaches a quarter of the image from the centre: with W = 400, L = 1 lands at
        // x = 300. Samples beyond about 2 fall outside, hence the bounds test before the pixel is
        // set.
        const int x = W / 2 + (int) ((float) (W / 4) * L);
        const int y = H / 2 + (int) ((float) (H / 4) * R);

        if (i == 0)
            path.startNewSubPath ((float) x, (float) y);
        else
            path.lineTo ((float) x, (float) y);

        const auto s = std::abs (0.5f * L) + std::abs (0.5f * R);
        const auto d = MeterMath::levelToDb (s);
        // Maps -100..0 dB to 0..1, so -40 dB gives 0.6.
        const auto k = juce::jlimit (0.0f, 1.0f, (d + 100.0f) / 100.0f);

        const auto pixel = text.withRotatedHue (0.5f * k).withSaturation (0.4f + 0.6f * std::sqrt (k)).withAlpha ((juce::uint8) 255);
        if (juce::isPositiveAndBelow (x, W) && juce::isPositiveAndBelow (y, H))
            image.setPixelAt (x, y, pixel);

        // A running average over roughly the last 250 points, carried across frames, so the trace
        // colour changes smoothly.
        level = 0.996f * level + 0.004f * k;
    }

    const auto trace = text.withRotatedHue (0.6f * level + 0.05f).withBrightness (0.75f * level + 0.25f).withSaturation (level);
    juce::ColourGradient grad (trace.withAlpha ((juce::uint8) 128), (float) (W / 2), (float) (H / 2),
                               trace.withRotatedHue (0.1f).withAlpha ((juce::uint8) 26), 0.0f, 0.0f, true);
    grad.addColour (juce::jlimit (0.0, 1.0, 0.4 + 0.2 * level), trace.withRotatedHue (0.1f).withAlpha ((juce::uint8) 76));
    imageGraphics->setGradientFill (grad);
    imageGraphics->strokePath (path, juce::PathStrokeType (2.4f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    const auto t = juce::AffineTransform::rotation (rotation * juce::MathConstants<float>::halfPi, 0.5f * (float) W, 0.5f * (float) H)
                       .scaled (scale, scale, 0.5f * (float) W, 0.5f * (float) H);
    // The image is drawn onto itself, so the source must be a separate copy; otherwise the
    // transform would read pixels it had already overwritten. Because the trace is stroked before
    // this step, it is echoed too.
    const auto copy = image.createCopy();
    imageGraphics->drawImageTransformed (copy, t);

    return n;
}

void Goniometer::paint (juce::Graphics& g)
{
    g.fillAll (findColour (Palette::well));
    g.drawImageAt (image, 0, 0);

    if (xParam != nullptr)
    {
        const auto x = (float) getWidth() * xParam->getNormalisedValue();
        // Without a y parameter the marker sits on the bottom edge; without an x parameter there
        // is no marker.
        const auto y = (float) getHeight() - (float) getHeight() * (yParam != nullptr ? yParam->getNormalisedValue() : 0.0f);
        g.setColour (findColour (Palette::accent));
        g.drawEllipse (x - 5.0f, y - 5.0f, 10.0f, 10.0f, 1.2f);
    }

    g.setColour (findColour (Palette::control));
    g.setFont (juce::Font (juce::Font::getDefaultSansSerifFontName(), "Italic", 12.0f));
    g.drawText ("stereo", 7, 7, getWidth(), 12, juce::Justification::centredLeft, true);

    drawGlassOverlay (g, *this);
    drawGraphBackground (g, *this);
}

void Goniometer::resized()
{
    if (getWidth() >= 100 && getHeight() >= 100)
    {
        // The Graphics refers to the old image's pixels, so it is dropped before the image is
        // exchanged and recreated afterwards.
        imageGraphics.reset();
        image = image.rescaled (getWidth(), getHeight());
        imageGraphics = std::make_unique<juce::Graphics> (image);
    }
}

void Goniometer::mouseDown (const juce::MouseEvent& e)
{
    XYPadBinding { xParam, yParam }.press (e.getPosition(), getLocalBounds());
}

void Goniometer::mouseDrag (const juce::MouseEvent& e)
{
    XYPadBinding { xParam, yParam }.drag (e.getPosition(), getLocalBounds());
}

void Goniometer::mouseUp (const juce::MouseEvent&)
{
    XYPadBinding { xParam, yParam }.release();
}
