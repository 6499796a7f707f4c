/*
 * Draws a waveform over its own fading past. Each timer tick nudges the drift and fade values at
 * random and asks for a repaint; paint then takes the newest FIFO samples into a ring, strokes
 * them into a persistent image and copies that image to the screen. Because the fading, moving and
 * FIFO read happen in paint, every repaint advances the picture, whatever caused it. The image and
 * the graphics context bound to it must be replaced together.
 */
#include "gui_kit/views/AmpOscScope.h"

#include "core/dsp/SampleFifo.h"
#include "effects/OverdriveProcessor.h"
#include "gui_kit/PanelDrawing.h"
#include "gui_kit/StyleSheet.h"

namespace
{
constexpr int bufferLength = 300;
} // namespace

AmpOscScope::AmpOscScope (OverdriveProcessor* processor)
    : fifo (processor != nullptr ? &processor->scopeFifo : nullptr), image (juce::Image::ARGB, 500, 100, true),
      random (juce::Time::currentTimeMillis())
{
    imageGraphics = std::make_unique<juce::Graphics> (image);
    driftX = (random.nextFloat() - 0.5f) * 3.0f;
    driftY = (random.nextFloat() - 0.5f) * 10.0f;
    stepScale = random.nextFloat() * 10.0f;
    // The ring must have its full 300 elements from the start, since paint indexes all of them
    // even before the first sample arrives.
    buffer.insertMultiple (0, 0.0f, bufferLength);
    setOpaque (true);
    startTimer (50);
}

AmpOscScope::~AmpOscScope()
{
    stopTimer();
    imageGraphics.reset();
}

void AmpOscScope::timerCallback()
{
    const auto r1 = random.nextFloat();
    const auto r2 = random.nextFloat();
    const auto r3 = random.nextFloat();
    // stepScale is fixed per instance in 0..10, so one tick moves driftX by at most about 0.17
    // pixels.
    driftX += (r1 - 0.5f) * stepScale / 30.0f;
    driftY += (r2 - 0.5f) * stepScale / 20.0f;
    fadeOffset = juce::jlimit (0.0f, 1.0f, fadeOffset + (r3 - 0.5f) * stepScale / 20.0f);
    repaint();
}

void AmpOscScope::paint (juce::Graphics& g)
{
    g.fillAll (findColour (Palette::well));

    juce::Path path;
    float peak = 0.0f;
    bool hasLine = false;

    if (fifo != nullptr)
    {
        if (fifo->getNumReady() > 0)
        {
            const auto m = fifo->readLatest (buffer, writeIndex);
            // The ring wraps at 300: index 290 plus 20 new samples continues at 10.
            writeIndex = (writeIndex + m) % bufferLength;
        }

        // These two points draw nothing but widen the path's bounds to at least -1.1..1.1, so
        // quiet signals are not stretched to full height.
        path.startNewSubPath (0.0f, 1.1f);
        path.startNewSubPath (0.0f, -1.1f);
        path.startNewSubPath (0.0f, buffer[0]);
        for (int i = 1; i < bufferLength; ++i)
            path.lineTo ((float) i, buffer[i]);
        hasLine = true;

        float largest = buffer[0];
        for (auto v : buffer)
            largest = juce::jmax (largest, v);
        peak = juce::jlimit (0.0f, 2.0f, largest);
    }

    const auto W = (float) image.getWidth();
    const auto H = (float) image.getHeight();

    if (! hasLine || path.getBounds().getWidth() < 0.01f)
        return;

    path.applyTransform (path.getTransformToScaleToFit (0.0f, 0.05f * H, W, 0.9f * H, false));

    // Louder signals fade faster: with fadeOffset 0.8, peak 0 keeps 0.86 of the alpha and peak 1
    // keeps 0.66.
    image.multiplyAllAlphas (juce::jlimit (0.0f, 1.0f, 0.2f * fadeOffset + 0.7f - 0.2f * peak));
    // The casts truncate toward zero, so a drift between -1 and 1 leaves the afterimage in place.
    image.moveImageSection ((int) driftX, (int) driftY, 0, 0, image.getWidth(), image.getHeight());

    const auto B = 0.5f * peak + 0.5f;
    const auto S = 0.9f * peak + 0.1f;
    const auto ca = findColour (Palette::text).withRotatedHue (0.35f * peak).withBrightness (B).withSaturation (S);
    const auto background = findColour (Palette::background);
    const auto cb = background.withBrightness (juce::jmin (B * background.getBrightness(), 1.0f)).withSaturation (S);

    imageGraphics->setGradientFill (juce::ColourGradient (ca, (float) (image.getWidth() / 2), (float) (image.getHeight() / 2),
                                                          cb, 0.0f, (float) (image.getHeight() / 2), true));
    imageGraphics->strokePath (path, juce::PathStrokeType (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    g.drawImageAt (image, 0, 0);
    drawGlassOverlay (g, *this);
    drawGraphBackground (g, *this);
}

void AmpOscScope::resized()
{
    if (getWidth() >= 50 && getHeight() >= 50)
    {
        // The context draws into the image it was made from, so it is dropped first and rebuilt on
        // the rescaled one.
        imageGraphics.reset();
        image = image.rescaled (getWidth(), getHeight());
        imageGraphics = std::make_unique<juce::Graphics> (image);
    }
}
