/*
 * Polls a capture ring ten times a second and draws its level as a mirrored curve, with the
 * repeated fragment and the read position on top. The timer decides whether to repaint, and
 * paint() reads the processor afresh, asking levelAt() for the heights along the curve. Ring
 * positions become x coordinates by one scale, capture length to view width.
 */
#include "effect_editors/StutterViewer.h"

#include "core/MySharedData.h"
#include "effects/GlitchProcessor.h"
#include "gui_kit/PanelDrawing.h"
#include "gui_kit/StyleSheet.h"

#include <cmath>

StutterViewer::StutterViewer (GlitchProcessor& p)
    : processor (p), shared (getSharedData())
{
    setOpaque (true);
    startTimer (100);
}

StutterViewer::~StutterViewer()
{
    stopTimer();
}

void StutterViewer::timerCallback()
{
    const std::array<double, 3> shown { (double) processor.getFragmentStart(), (double) processor.getFragmentEnd(),
                                        processor.getReadPosition() };

    // While the host plays, each tick repaints, even if these three values stand still.
    if (shared->getPlayHead().isPlaying() || shown != lastShown)
    {
        lastShown = shown;
        repaint();
    }
}

float StutterViewer::levelAt (int start, int k) const
{
    const auto& ring = processor.getCaptureRing();

    if (ring.getNumChannels() < 1 || ring.hasBeenCleared() || k <= 0)
        return 0.0f;

    start = juce::jlimit (0, ring.getNumSamples(), start);
    k = juce::jmin (k, ring.getNumSamples() - start);

    if (k <= 0)
        return 0.0f;

    const auto rms = ring.getRMSLevel (0, start, k);

    // Written this way round so that NaN is caught along with zero before the logarithm.
    if (! (rms > 0.0f))
        return 0.0f;

    // Maps log2 of the level from -9 upwards, 15 octaves to the unit: an rms of 1 gives 0.6, 0.125
    // gives 0.4, and anything below 1/512 gives 0.
    return juce::jmax (0.0f, (std::log2 (rms) + 9.0f) / 15.0f);
}

void StutterViewer::paint (juce::Graphics& g)
{
    updateShiftedColours();
    g.fillAll (findColour (Palette::well));

    const auto w = getWidth(), h = getHeight();

    if (w < 50 || h < 10)
        return;

    const auto fw = (float) w, fh = (float) h, mid = fh / 2.0f;
    const auto well = findColour (Palette::well);
    const auto base = well.withRotatedHue (0.1f).withBrightness (0.7f).withSaturation (0.7f);

    // The level along the measure, newest column on the right.
    const auto n = juce::jmax (1, processor.getCaptureLength());
    // With fewer samples than pixels k is 0, and levelAt() then returns 0 for each column.
    const auto k = n / w;
    juce::Path outline;
    outline.startNewSubPath (fw, mid);
    juce::ColourGradient fill (base, fw, mid, base, 0.0f, mid, false);
    fill.clearColours();

    for (int x = w - 2; x >= 1; --x)
    {
        const auto u = (float) x / fw;
        const auto level = levelAt ((int) ((float) n * u), k);
        outline.lineTo ((float) x, mid - level * mid);

        auto c = base.withBrightness (0.2f + 0.8f * level).withRotatedHue (0.3f * (1.0f - level));
        // Fades towards both sides: the factor is 1 in the centre, 0.5 a quarter of the way in and
        // close to 0 at the edges.
        c = c.withMultipliedBrightness (1.0f - 2.0f * std::abs ((float) x - fw / 2.0f) / fw);
        // The gradient runs from right to left, so the stop's position is 1 - u.
        fill.addColour (juce::jlimit (0.0, 1.0, 1.0 - (double) u), c);
    }

    outline.lineTo (0.0f, mid);

    if (fill.getNumColours() < 2)
    {
        fill.addColour (0.0, base);
        fill.addColour (1.0, base);
    }

    auto shape = outline;
    shape.addPath (outline, juce::AffineTransform::verticalFlip (fh));
    g.setGradientFill (fill);
    g.fillPath (shape);
    g.fillRect (0.0f, mid, fw, 1.0f);

    const auto rim = base.withBrightness (1.0f).withSaturation (0.5f);
    g.setGradientFill (juce::ColourGradient (rim, fw / 2.0f, mid,
                                             rim.withRotatedHue (0.15f).withMultipliedBrightness (0.4f), fw / 4.0f, fh, true));
    g.strokePath (outline, juce::PathStrokeType (1.5f));

    // The repeated fragment, and the span outside it shaded.
    const auto xOf = [&] (double sample) { return (float) (sample / (double) n * (double) fw); };
    const auto start = xOf (processor.getFragmentStart());
    const auto end = xOf (processor.getFragmentEnd());

    if (h - 2 > 2)
    {
        g.setColour (findColour (Palette::control));
        g.fillRect (start, 2.0f, 1.0f, fh - 4.0f);
        g.fillRect (end, 2.0f, 1.0f, fh - 4.0f);
    }

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 153));

    // With start past end the fragment runs over the end of the capture, so the one stretch
    // outside it lies between end and start; otherwise there are two, left and right of it.
    if (start <= end)
    {
        g.fillRect (0.0f, 0.0f, start, fh);
        g.fillRect (end, 0.0f, fw - end, fh);
    }
    else
    {
        g.fillRect (end, 0.0f, start - end, fh);
    }

    // The repeats' play position.
    const bool running = shared->getPlayHead().getBpm() > 0.0 && shared->getSampleRate() != 0.0;
    // Parked at the left edge while there is no tempo or sample rate.
    const auto playX = running ? xOf (processor.getReadPosition()) : 0.0f;
    g.setColour (findColour (Palette::accent));
    g.fillRect (playX, 2.0f, 1.0f, fh - 4.0f);

    drawGlassOverlay (g, *this);
    drawGraphBackground (g, *this);

    g.setColour (findColour (Palette::text).withAlpha ((juce::uint8) 153));
    g.setFont (juce::Font (12.0f, juce::Font::italic));
    g.drawText ("Input", juce::Rectangle<int> (4, 2, 50, 12), juce::Justification::centredLeft);
}
