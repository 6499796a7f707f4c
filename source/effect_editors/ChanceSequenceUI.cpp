/*
 * Draws a chance sequence as a row of bars and lets the mouse edit it. The chances live in the
 * sequence alone: a press or drag goes through setChanceAt and stepAt straight into it, and paint
 * reads them back from there. A 100 ms timer condenses what is on show into one number and
 * repaints when that number differs from the last, so changes made elsewhere appear without a
 * notification. The transport comes from the shared data, which this view keeps alive through its
 * shared pointer.
 */
#include "effect_editors/ChanceSequenceUI.h"

#include "core/MySharedData.h"
#include "effects/dsp/ChanceSequence.h"
#include "gui_kit/PanelDrawing.h"
#include "gui_kit/StyleSheet.h"

#include <cmath>

namespace
{
// The cap matters for factors above 1, such as the 1.05 used for the bar outlines.
juce::Colour scaledBrightness (juce::Colour c, float factor)
{
    return c.withBrightness (juce::jmin (1.0f, c.getBrightness() * factor));
}

// Turns the text a quarter anticlockwise about (10, h), so it reads upwards in a strip about 12
// pixels wide at the left edge. Right justification therefore puts its end near the top.
void drawRotatedCaption (juce::Graphics& g, const juce::String& text, int h)
{
    const auto pivot = juce::AffineTransform::rotation (-1.57f, 10.0f, (float) h);
    g.addTransform (pivot);
    g.drawText (text, juce::Rectangle<float> (5.0f, (float) h - 10.0f, (float) h - 12.0f, 12.0f),
                juce::Justification::centredRight);
    // Undoes the rotation, as the context would otherwise stay turned for later drawing.
    g.addTransform (pivot.inverted());
}
} // namespace

ChanceSequenceUI::ChanceSequenceUI (ChanceSequence& s)
    : sequence (s), shared (getSharedData())
{
    setOpaque (true);
    startTimer (100);
}

ChanceSequenceUI::~ChanceSequenceUI()
{
    stopTimer();
}

int ChanceSequenceUI::playPositionX() const
{
    auto& transport = shared->getPlayHead();
    const auto bar = transport.getPpqPosition().value_or (0.0) / (double) juce::jmax (1, transport.getNumerator());
    return (int) ((float) getWidth() * (float) (bar - std::floor (bar)));
}

juce::int64 ChanceSequenceUI::shownState() const
{
    juce::int64 state = playPositionX() * 31 + sequence.getLastFiredStep();

    // Chances count in whole thousandths, so a smaller change may not cause a repaint.
    for (int i = 0; i < ChanceSequence::numSteps; ++i)
        state = state * 131 + (juce::int64) (sequence.getProbability (i) * 1000.0f);

    return state;
}

void ChanceSequenceUI::timerCallback()
{
    const auto state = shownState();

    if (state != lastShown)
    {
        lastShown = state;
        repaint();
    }
}

int ChanceSequenceUI::stepAt (float x, float width) noexcept
{
    // Written as a negation so that a NaN width is turned away too.
    if (! (width > 0.0f))
        return 0;

    // The 0.99 cap puts the right edge in the last step: with 16 steps, 15.84 truncates to 15.
    return juce::jlimit (0, ChanceSequence::numSteps - 1,
                         (int) ((float) ChanceSequence::numSteps * juce::jmin (x / width, 0.99f)));
}

bool ChanceSequenceUI::setChanceAt (juce::Point<float> p)
{
    const auto w = (float) getWidth(), h = (float) getHeight();

    if (p.x < 0.0f || p.x > w || h <= 0.0f)
        return false;

    // Height is clamped while x was refused above, so dragging past the top holds the chance at 1.
    // At y 25 of 100 the chance is 0.75.
    sequence.setProbability (stepAt (p.x, w), juce::jlimit (0.0f, 1.0f, 1.0f - p.y / h));
    return true;
}

void ChanceSequenceUI::mouseDown (const juce::MouseEvent& e)
{
    setChanceAt (e.position);   // shown at the next timer repaint
}

void ChanceSequenceUI::mouseDrag (const juce::MouseEvent& e)
{
    if (setChanceAt (e.position))
        repaint();
}

void ChanceSequenceUI::paint (juce::Graphics& g)
{
    updateShiftedColours();
    const auto w = getWidth(), h = getHeight();
    const auto fw = (float) w, fh = (float) h;

    if (w < 80)
        return;

    const bool light = findColour (Palette::tint).getBrightness() >= 0.5f;
    const auto control = findColour (Palette::control);
    const auto dark = control.withBrightness (light ? 0.3f : 0.1f);
    const auto bright = control.withBrightness (light ? 0.45f : 0.25f);

    // Each quarter of the measure fades from light to dark.
    juce::ColourGradient background (bright, 0.0f, 0.0f, dark, fw, 0.0f, false);
    for (auto stop : { 0.25, 0.5, 0.75 })
    {
        // Two stops almost on the same spot make a hard edge instead of a second fade.
        background.addColour (stop, dark);
        background.addColour (stop + (stop == 0.5 ? 0.001 : 0.0001), bright);
    }
    g.setGradientFill (background);
    g.fillAll();

    const auto fired = sequence.getLastFiredStep();
    const auto stepWidth = (fw - 8.0f) / (float) ChanceSequence::numSteps;

    for (int i = 0; i < ChanceSequence::numSteps; ++i)
    {
        const auto x = 4.0f + (float) i * stepWidth;
        // Keeps a bar visible at chance 0: with height 100, top stops at 97 and the bar is 1 pixel
        // high.
        const auto top = juce::jmin ((1.0f - sequence.getProbability (i)) * fh, fh - 3.0f);
        const auto barHeight = juce::jmax (fh - 2.0f - top, 1.0f);
        const auto colour = i == fired ? findColour (Palette::accent) : bright.withBrightness (light ? 0.3f : 0.6f);
        const juce::Rectangle<float> bar (x + 1.0f, top + 1.0f, stepWidth - 2.0f, barHeight);

        g.setGradientFill (juce::ColourGradient::vertical (scaledBrightness (colour, 0.85f), 0.0f,
                                                           scaledBrightness (colour, 0.33f), fh));
        g.fillRect (bar);
        g.setGradientFill (juce::ColourGradient::vertical (scaledBrightness (colour, 1.05f), 0.0f,
                                                           scaledBrightness (colour, 0.75f), fh));
        g.drawRect (bar, 1.0f);
    }

    // Where the transport is in the measure.
    if (h - 2 > 2)
    {
        g.setColour (findColour (Palette::accent));
        g.fillRect ((float) playPositionX(), 2.0f, 1.0f, fh - 4.0f);
    }

    drawGraphBackground (g, *this);
    drawGlassOverlay (g, *this);

    g.setColour (findColour (Palette::text).withAlpha ((juce::uint8) 153));
    g.setFont (juce::Font (12.0f, juce::Font::italic));
    g.drawText ("Measure", juce::Rectangle<int> (14, 5, 50, 12), juce::Justification::centredLeft);
    drawRotatedCaption (g, "Chance", h);
}
