/*
 * Draws recent output samples into an image that persists between frames. The timer side reads
 * samples into a ring, measures their peak and decides whether a frame is worth drawing; if so it
 * sets traceDue and asks for a repaint. paint() then lets drawTrace() age the picture and add one
 * trace, coloured by that peak, before copying the image to the screen. resized() must replace the
 * image, its graphics context and the ring together.
 */
#include "editor/synth/SynthOscScope.h"

#include "synth/FervorSynthAP.h"

#include <cmath>

namespace
{
/** Frames of silence after which the afterglow has faded out of sight (it halves every frame). */
constexpr int framesToFadeOut = 12;

juce::Colour withHueAdded (juce::Colour c, float k)
{
    // Hue is a circle from 0 to 1, so subtracting the floor wraps it: 0.9 + 0.4 = 1.3 becomes 0.3.
    auto hue = c.getHue() + k;
    hue -= std::floor (hue);
    return c.withHue (hue);
}
} // namespace

SynthOscScope::SynthOscScope (FervorSynthAP& s)
    : synth (s)
{
    imageGraphics = std::make_unique<juce::Graphics> (image);
    image.clear (image.getBounds(), juce::Colours::black);
    history.insertMultiple (0, 0.0f, 100);
    setOpaque (false);
    startTimer (timerMs);
}

SynthOscScope::~SynthOscScope()
{
    stopTimer();
    imageGraphics.reset();
}

int SynthOscScope::readNewSamples()
{
    // Ten or fewer samples stay in the FIFO for a later tick. The empty check also protects the
    // modulo below from a zero divisor.
    if (synth.scopeFifo.getNumReady() <= 10 || history.isEmpty())
        return 0;

    const auto n = synth.scopeFifo.readLatest (history, writePosition);
    writePosition = (writePosition + n) % history.size();
    return n;
}

void SynthOscScope::timerCallback()
{
    if (! isShowing())
        return;

    const auto n = readNewSamples();
    float peak = 0.0f;
    bool silent = true;

    for (auto v : history)
    {
        peak = juce::jmax (peak, v);
        silent = silent && v == 0.0f;
    }

    // Silence means that the whole ring holds exact zeros, not just the newest samples. Twelve
    // silent frames in a row are still drawn; the thirteenth switches to slow polling, while a
    // tick without new samples does so at once.
    quietFrames = (n == 0 || silent) ? quietFrames + 1 : 0;

    if (n == 0 || quietFrames > framesToFadeOut)
    {
        // Nothing new to show: poll slowly until sound arrives again.
        if (getTimerInterval() != idleTimerMs)
            startTimer (idleTimerMs);
        return;
    }

    if (getTimerInterval() != timerMs)
        startTimer (timerMs);

    traceDue = true;
    lastPeak = peak;
    repaint();
}

void SynthOscScope::drawTrace (float m)
{
    const auto size = history.size();
    if (size < 2)
        return;

    juce::Path trace;
    for (int i = 0; i < size; ++i)
    {
        // Walks the ring backwards from writePosition; adding size keeps the index from going
        // negative. With size 100 and writePosition 30, i = 1 reads slot 29 and i = 31 reads slot
        // 99.
        const auto v = history.getUnchecked ((size + writePosition - i) % size);
        if (i == 0)
            trace.startNewSubPath ((float) i, v);
        else
            trace.lineTo ((float) i, v);
    }
    // These points keep the vertical range at 0.2 or more, so that faint noise is not blown up to
    // full height and a flat line can still be scaled.
    trace.startNewSubPath (0.0f, 0.1f);
    trace.startNewSubPath (0.0f, -0.1f);

    const auto b = trace.getBounds();
    if (! (b.getWidth() > 0.01f))
        return;

    const auto iw = image.getWidth();
    const auto ih = image.getHeight();
    const auto top = (float) (ih / 6);
    const auto span = (float) (5 * ih / 6);
    trace.applyTransform (juce::AffineTransform::translation (-b.getX(), -b.getY())
                              .scaled ((float) iw / b.getWidth(), span / juce::jmax (1.0e-6f, b.getHeight()))
                              .translated (0.0f, top));

    // The afterglow: halve every alpha, sink by one pixel, grow by 1 % about a point just above
    // the centre.
    image.multiplyAllAlphas (0.5f);
    image.moveImageSection (0, 1, 0, 0, iw, ih - 1);
    {
        // The copy is needed because the image is both source and target here. The new trace is
        // stroked after this step, so it is not faded until the next frame.
        const auto copy = image.createCopy();
        const auto cx = (float) (iw / 2), cy = (float) (ih / 2 - 3);
        imageGraphics->drawImageTransformed (copy, juce::AffineTransform::scale (1.01f, 1.01f, cx, cy));
    }

    const auto base = findColour (Palette::text);
    // A louder peak moves the hue further and brightens the centre: m = 0.5 adds 0.2 to the hue
    // and gives brightness 0.75 and saturation 0.65. Peaks above 1 are clamped.
    const auto a = withHueAdded (base, 0.4f * m).withBrightness (juce::jlimit (0.0f, 1.0f, 0.5f * m + 0.5f))
                                                 .withSaturation (juce::jlimit (0.0f, 1.0f, 0.7f * m + 0.3f));
    auto bColour = withHueAdded (base, 0.05f * m);
    bColour = bColour.withBrightness (juce::jmin (1.0f, bColour.getBrightness() * (0.5f * m + 0.5f)))
                     .withSaturation (juce::jlimit (0.0f, 1.0f, 0.8f * m + 0.2f))
                     .withAlpha ((juce::uint8) 128);

    imageGraphics->setGradientFill (juce::ColourGradient (a, (float) (iw / 2), (float) (ih / 2), bColour, 0.0f, (float) (ih / 2), true));
    imageGraphics->strokePath (trace, juce::PathStrokeType (1.1f));
}

void SynthOscScope::paint (juce::Graphics& g)
{
    updateShiftedColours();
    g.fillAll (findColour (Palette::well));

    // Repaints can also come from elsewhere, so the flag makes the glow age once per timer frame,
    // not once per paint.
    if (traceDue)
    {
        traceDue = false;
        drawTrace (lastPeak);
    }

    g.drawImage (image, juce::Rectangle<float> (1.0f, 1.0f, (float) getWidth() - 2.0f, (float) getHeight() - 2.0f));
    drawGraphBackground (g, *this);
    drawGlassOverlay (g, *this);
}

void SynthOscScope::resized()
{
    const auto w = getWidth(), h = getHeight();
    if (w < 60 || h < 20)
        return;

    // The context draws into the old image, so it goes before the image is replaced and is rebuilt
    // on the new one. The picture so far is kept, stretched to the new size.
    imageGraphics.reset();
    image = image.rescaled (w, h);
    imageGraphics = std::make_unique<juce::Graphics> (image);

    history.clearQuick();
    history.insertMultiple (0, 0.0f, w / 2);
    // The old position could lie beyond the end of a shorter ring.
    writePosition = 0;
}
