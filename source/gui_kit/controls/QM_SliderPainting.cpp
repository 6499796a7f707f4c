// Painting of QM_Slider: colour set-up and the bar, knob and classic painters.

#include "gui_kit/controls/QM_Slider.h"

#include "gui_kit/PanelDrawing.h"
#include "gui_kit/ScreenAreas.h"
#include "gui_kit/StyleSheet.h"
#include "params/MidiParam.h"

#include <cmath>

namespace
{

// Scales the HSB brightness by k and caps it at 1, leaving hue, saturation and alpha as they were.
// A brightness of 0.8 with k = 1.3 would be 1.04 and becomes 1.0, so strong factors flatten bright
// colours to the same level.
juce::Colour mulBrightness (juce::Colour c, float k)
{
    return c.withBrightness (juce::jmin (1.0f, c.getBrightness() * k));
}

// Turns a proportion into a pie angle in radians, clockwise from twelve o'clock. 0 gives 1.25 pi
// (lower left), 0.5 gives 2 pi (straight up) and 1 gives 2.75 pi (lower right), leaving a quarter
// turn open at the bottom. The input is not clamped, so values outside 0..1 run into that gap.
float knobAngle (float v)
{
    return 1.25f * juce::MathConstants<float>::pi + v * 1.5f * juce::MathConstants<float>::pi;
}

// Fills with whatever colour or gradient is current, so the caller has to set it first. inner is
// the hole's size as a proportion of the circle: 0.6 leaves a ring over the outer 40 % of the
// radius.
void fillPie (juce::Graphics& g, juce::Rectangle<float> circle, float from, float to, float inner)
{
    juce::Path p;
    p.addPieSegment (circle, from, to, inner);
    g.fillPath (p);
}

/** The bar's outline: the fill's gradient, re-coloured a little brighter. */
void drawBarOutline (juce::Graphics& g, juce::ColourGradient grad, juce::Colour midColour, juce::Rectangle<float> bar)
{
    // grad is a copy, so the caller's gradient keeps its colours and just the geometry is reused.
    // The old stops must go first, or they would stay mixed with the new ones.
    grad.clearColours();
    grad.addColour (0.0, mulBrightness (midColour, 1.1f));
    grad.addColour (1.0, mulBrightness (midColour, 1.3f));
    g.setGradientFill (grad);
    g.drawRect (bar, 1.0f);
}

/** The translucent band between the base value and the modulated value; its hue turns with the
    span it covers (a proportion 0..1 of the bar). */
void drawModulationBand (juce::Graphics& g, juce::Colour lightColour, juce::Rectangle<float> band, float span)
{
    auto colour = lightColour.withSaturation (0.75f);
    // A span of 0.5 turns the hue by 0.125, which is 45 degrees. The fill is about 45 % opaque so
    // that the bar shows through; the outline below uses the same hue at about 90 %.
    colour = mulBrightness (colour, 0.75f).withAlpha ((juce::uint8) 115).withRotatedHue (span * 0.25f);
    g.setColour (colour);
    g.fillRect (band);
    g.setColour (colour.withAlpha ((juce::uint8) 230));
    g.drawRect (band, 1.0f);
}
} // namespace

// Works out the three shades in steps (palette, parameter colour, hover, disabled, learning) and
// leaves them in darkColour, midColour and lightColour. The style painters read these members and
// dereference param unchecked, so they rely on being called from here, after the checks.
void QM_Slider::paint (juce::Graphics& g)
{
    updateShiftedColours();

    const auto w = getWidth();
    const auto h = getHeight();
    // Also keeps the w - 4 by h - 4 rectangle of the unbound state at least one pixel in size.
    if (w < 5 || h < 5)
        return;

    const bool enabled = isEnabled();
    const bool hover = (isMouseOverOrDragging (true)) && enabled;

    const auto base = findColour (Palette::control);
    // Brightness of the light shade, from 0.65 for a black base to 0.85 for a full one. A base of
    // 0.5 gives 0.75, hence 0.375 for the mid shade and 0.1125 for the dark one.
    const auto e = juce::jlimit (0.65f, 0.85f, base.getBrightness() * 0.2f + 0.65f);

    auto* vo = param != nullptr ? param->getValueObject() : nullptr;
    // -1 stands for no colour of its own, which is also the result without a value object.
    const auto paramColour = vo != nullptr ? vo->getColour() : -1;

    if (paramColour != -1)
    {
        // The parameter colour makes up half of the light shade and a quarter of the mid one.
        // Brightness is set after mixing, so a very dark or bright parameter colour shifts the
        // tint but not the contrast between the shades. The dark shade stays untinted.
        const auto p = juce::Colour ((juce::uint32) paramColour);
        lightColour = base.interpolatedWith (p, 0.5f).withBrightness (e).withSaturation (0.75f);
        midColour = base.interpolatedWith (p, 0.25f).withBrightness (e * 0.5f);
    }
    else
    {
        lightColour = base.withBrightness (e);
        midColour = base.withBrightness (e * 0.5f);
    }
    darkColour = base.withBrightness (e * 0.15f);

    if (hover)
    {
        lightColour = mulBrightness (lightColour, 1.3f);
        midColour = mulBrightness (midColour, 1.3f);
        darkColour = mulBrightness (darkColour, 1.3f);
    }

    if (! enabled)
    {
        lightColour = lightColour.withAlpha ((juce::uint8) 128);
        midColour = midColour.withAlpha ((juce::uint8) 128);
        darkColour = darkColour.withAlpha ((juce::uint8) 128);
    }

    // Leaves before anything below touches param: a null param also gives a null vo, so this one
    // test covers both cases.
    if (vo == nullptr)
    {
        g.setColour (findColour (Palette::well).withAlpha ((juce::uint8) 128));
        g.fillRect (2, 2, w - 4, h - 4);
        return;
    }

    if (param->isLearning())
    {
        // Orange means that mappings exist already, green that there are none yet. The 30 % blend
        // comes after the hover and disabled steps, so those states remain visible while learning.
        const auto target = juce::Colour (param->hasMappings() ? 0xffffa500 : 0xff008000);
        lightColour = lightColour.interpolatedWith (target, 0.3f);
        midColour = midColour.interpolatedWith (target, 0.3f);
        darkColour = darkColour.interpolatedWith (target, 0.3f);
    }

    // The two bar tests differ at the exact ratio: 90 x 60 gives a horizontal bar, while 60 x 90
    // still gives a knob because the second comparison is strict. forceKnob has no effect on the
    // classic style.
    if (style != 7)
        paintClassic (g);
    else if ((float) w >= 1.5f * (float) h && ! forceKnob)
        paintHorizontalBar (g);
    else if ((float) h > 1.5f * (float) w && ! forceKnob)
        paintVerticalBar (g);
    else
        paintKnob (g);
}

//==============================================================================
void QM_Slider::paintHorizontalBar (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // b sets the length of the solid bar; c is the far end of the translucent band drawn when the
    // two differ.
    const auto b = param->getValue();
    const auto c = param->getNormalisedValue();

    g.fillAll (findColour (Palette::well));

    // The lower limit leaves a sliver visible at zero. With a width of 106 the bar is 1 pixel long
    // at 0 and 50 pixels at 0.5.
    const auto m = juce::jlimit (0.01f, 1.0f, b);
    // Radial gradient whose centre climbs as the value grows. The centre lies at h - 4 or higher
    // and the end point at h, so the radius cannot shrink to zero.
    juce::ColourGradient grad (mulBrightness (midColour, 0.9f), w / 2.0f, (float) (int) ((1.0f - m) * (h - 4.0f)),
                               midColour, w / 2.0f, h, true);
    const juce::Rectangle<float> bar (3.0f, 3.0f, (w - 6.0f) * m, h - 6.0f);
    g.setGradientFill (grad);
    g.fillRect (bar);

    drawBarOutline (g, grad, midColour, bar);

    if (b != c)
    {
        // The band needs a positive width whichever value is larger. With w = 106, b = 0.25 and c
        // = 0.75 it starts at x = 28 and is 50 pixels wide.
        const auto lo = juce::jmin (b, c);
        const auto hi = juce::jmax (b, c);
        const juce::Rectangle<float> band (3.0f + (w - 6.0f) * lo, 3.0f, (hi - lo) * (w - 6.0f), h - 6.0f);
        drawModulationBand (g, lightColour, band, hi - lo);
    }

    drawInsetBox (g, *this);
}

// Same layers as the horizontal bar, turned so that the value grows upwards. Since y runs
// downwards, positions are computed from 1 - value.
void QM_Slider::paintVerticalBar (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto b = param->getValue();
    const auto c = param->getNormalisedValue();

    g.fillAll (findColour (Palette::well));

    const auto m = juce::jlimit (0.01f, 1.0f, b);
    juce::ColourGradient grad (mulBrightness (midColour, 0.9f), w / 2.0f, (float) (int) ((h - 4.0f) * (1.0f - m)),
                               midColour, w / 2.0f, h, true);
    // The top edge moves while the bottom stays at h - 3. With h = 106 and m = 0.25 the bar starts
    // at y = 78 and is 25 pixels high.
    const juce::Rectangle<float> bar (3.0f, (h - 6.0f) * (1.0f - m) + 3.0f, w - 6.0f, (h - 6.0f) * m);
    g.setGradientFill (grad);
    g.fillRect (bar);

    drawBarOutline (g, grad, midColour, bar);

    if (b != c)
    {
        // Flipping reverses which value comes first, so the minimum and maximum are taken after
        // the flip.
        const auto lo = juce::jmin (1.0f - b, 1.0f - c);
        const auto hi = juce::jmax (1.0f - b, 1.0f - c);
        const juce::Rectangle<float> band (3.0f, (h - 6.0f) * lo + 3.0f, w - 6.0f, (h - 6.0f) * (hi - lo));
        drawModulationBand (g, lightColour, band, hi - lo);
    }

    drawInsetBox (g, *this);
}

//==============================================================================
void QM_Slider::paintKnob (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    // Below this size nothing is drawn, not even a background.
    if (h < 20 || w < 12)
        return;

    const auto pi = juce::MathConstants<float>::pi;
    // The label's height is taken off the space for the circle, and the centre moves down by half
    // of it. With w = 48, h = 60 and a label of 12, the centre is at y = 37 and the radius is 22,
    // so the circle spans y = 15 to 59.
    const int labelH = label != nullptr ? label->getHeight() : 0;
    const auto cx = (float) (w / 2);
    const auto cy = (float) (labelH / 2 + h / 2 + 1);
    const auto r = (float) (juce::jmin ((h - labelH) / 2, w / 2) - 2);
    // Reached when the label takes up nearly the whole height, for example h = 20 with a label of
    // 16.
    if (r <= 0.0f)
        return;
    const juce::Rectangle<float> outer (cx - r, cy - r, 2.0f * r, 2.0f * r);

    const auto b = param->getValue();
    const auto c = param->getNormalisedValue();
    // A NaN would otherwise go through knobAngle into the path coordinates.
    if (std::isnan (b))
        return;

    // Parallax: knobs look lit from the middle of the display that shows them (the fallback
    // area when no display is reported: the framework's getParentMonitorArea would crash then).
    const auto area = getMonitorAreaFor (*this).toFloat();
    const auto centre = localPointToGlobal (getLocalBounds().getCentre()).toFloat();
    const bool large = r >= 12.0f;
    const auto k1 = large ? 3.0f : 4.0f;
    const auto k2 = large ? 2.0f : 3.0f;
    // The offset is 0 at the middle of the display and reaches k1 or k2 pixels at its edges. On a
    // display 1920 wide, a large knob centred 480 pixels right of the middle gets 3 * 480 / 960 =
    // 1.5. An empty area gives 0 instead of a division by zero.
    const auto px = area.getWidth() > 0 ? k1 * (centre.x - area.getCentreX()) / (area.getWidth() / 2.0f) : 0.0f;
    const auto py = area.getHeight() > 0 ? k2 * (centre.y - area.getCentreY()) / (area.getHeight() / 2.0f) : 0.0f;

    const auto fw = (float) w;
    const auto fh = (float) h;

    // Layers go from back to front: track, arcs, shadow, body, wedge, cap, pointer. Each one
    // partly covers those before it, so moving a block changes what stays visible.
    if (large)
    {
        // Track
        const auto A = findColour (Palette::well).withAlpha ((juce::uint8) 178);
        const auto B = A.interpolatedWith (lightColour, 0.1f + 0.6f * c);
        // The end point lies about 1.06 r from the centre and the middle stop repeats B, so the
        // colour is flat up to roughly half the radius and fades to A across the visible ring.
        juce::ColourGradient track (B, cx, cy, A, cx + 0.75f * r, cy + 0.75f * r, true);
        track.addColour (0.5, B);
        g.setGradientFill (track);
        fillPie (g, outer, 1.25f * pi, 2.75f * pi, 0.6f);

        // Value arc
        const auto arcColour = lightColour.withBrightness (0.5f + 0.5f * c);
        // Giving every stop the same colour turns the gradient into a flat fill. The track has to
        // be painted before this, as the object is reused.
        for (int i = 0; i < track.getNumColours(); ++i)
            track.setColour (i, arcColour);
        g.setGradientFill (track);
        // Radius 0.9 r with a 0.8 hole puts the arc between 0.72 r and 0.9 r, inside the track's
        // 0.6 r to 1.0 r, so a rim of track shows on both sides.
        const juce::Rectangle<float> inset (cx - r + r / 10.0f, cy - r + r / 10.0f, 1.8f * r, 1.8f * r);
        fillPie (g, inset, 1.25f * pi, knobAngle (b), 0.8f);

        // Narrowed range
        const auto& full = param->getNormalisableRange();
        const auto& current = param->getCurrentRange();
        if (current.start != full.start || current.end != full.end)
        {
            g.setColour (juce::Colour (0xffffff00).withAlpha ((juce::uint8) 76));
            // Both limits are converted with the full range, so the arc lines up with the value
            // scale. For a linear 0..100 range narrowed to 25..75 it runs from 1.625 pi to 2.375
            // pi.
            fillPie (g, inset, knobAngle (full.convertTo0to1 (current.start)), knobAngle (full.convertTo0to1 (current.end)), 0.8f);
        }

        // Automation and modulation
        if (param->isAutomationRunning())
        {
            g.setColour (lightColour.withAlpha ((juce::uint8) 191));
            fillPie (g, outer, knobAngle (juce::jmin (b, c)), knobAngle (juce::jmax (b, c)), 0.6f);
        }
        const float modBase = param->getModulationBase();
        // -1 means that there is no modulation base. Testing for <= 0 would hide the arc for a
        // base at the very bottom of the range.
        if (modBase != -1.0f)
        {
            g.setColour (lightColour.withSaturation (0.5f).withBrightness (0.7f));
            fillPie (g, outer, knobAngle (modBase), knobAngle (c), 0.6f);
        }

        // Shadow
        auto C = darkColour.withRotatedHue (0.1f).withAlpha ((juce::uint8) 255).withSaturation (1.0f);
        C = mulBrightness (C, 0.5f);
        // Distance to the gradient's end, taken from the tighter of the space below and the space
        // to the right, so that the shadow fades out before that edge. The fill covers the whole
        // component but is fully transparent beyond the end.
        const auto k = juce::jmin (fh - 7.5f - cy - r / 5.0f, fw - cx - r / 5.0f);
        g.setGradientFill (juce::ColourGradient (C.withBrightness (0.0f), cx + r / 5.0f, cy + r / 5.0f,
                                                 C.withAlpha ((juce::uint8) 0), cx + k, cy + k, true));
        g.fillAll();

        // Body
        const auto d = 4.0f * r / 3.0f;
        const auto x1 = cx - 2.0f * r / 3.0f;
        const auto y1 = cy - 2.0f * r / 3.0f;
        // At c = 0 both end points would coincide, hence the 0.001. The extra stop moves from 0.2
        // to 0.99, staying in front of the end stop while the dark part recedes with a rising
        // value.
        juce::ColourGradient body (midColour, 0.0f, 0.0f, darkColour, juce::jmax (0.001f, c * fw), 0.0f, false);
        body.addColour (juce::jlimit (0.0, 1.0, 0.2 + 0.79 * c), darkColour);
        g.setGradientFill (body);
        g.fillEllipse (x1, y1, d, d);

        // Value wedge
        g.setGradientFill (juce::ColourGradient (mulBrightness (midColour, 0.7f + 0.4f * c), 0.0f, 0.0f,
                                                 mulBrightness (midColour, 0.7f + 0.7f * c), fw, 0.0f, false));
        fillPie (g, { x1, y1, d, d }, 1.25f * pi, knobAngle (b), 0.1f);

        // Cap
        const auto S = x1 + 1.5f * px;
        const auto U = y1 + 1.5f * py;
        g.setColour (midColour);
        g.fillEllipse (S, U, d, d);
        g.setGradientFill (juce::ColourGradient (lightColour, S, U, darkColour.withAlpha ((juce::uint8) 128),
                                                 0.6f * fw + px, 0.6f * fh + py, true));
        fillPie (g, { S, U, d, d }, 0.0f, 2.0f * pi, 0.85f);

        // Pointer
        g.setColour (lightColour.withSaturation (juce::jmin (1.0f, lightColour.getSaturation() * 0.5f)));
        // About 10 degrees wide in total, from half the cap's radius to its rim. It uses S and U
        // so that it travels with the cap.
        fillPie (g, { S, U, d, d }, knobAngle (b) - 0.09f, knobAngle (b) + 0.09f, 0.5f);
    }
    else
    {
        // Knobs with a radius under 12 show the value by the pointer alone, without arcs for
        // range, automation or modulation.
        const auto ringColour = darkColour.withBrightness (0.05f).withAlpha ((juce::uint8) 255);
        g.setGradientFill (juce::ColourGradient (ringColour, 0.7f * fw, 0.7f * fh, ringColour.withAlpha ((juce::uint8) 0), fw, fh, true));
        fillPie (g, outer, 0.0f, 2.0f * pi, 0.7f);

        // The diameter equals r, so the body is half as wide as the outer ring.
        const auto d = r;
        const auto x2 = cx - r / 2.0f;
        const auto y2 = cy - r / 2.0f;
        g.setGradientFill (juce::ColourGradient (darkColour.withBrightness (0.35f), 0.0f, 0.0f,
                                                 darkColour.withBrightness (0.01f), fw, fh, true));
        g.fillEllipse (x2, y2, d, d);

        // The offset is applied unscaled here, unlike the large cap, which multiplies it by 1.5.
        const juce::Rectangle<float> cap (x2 + px, y2 + py, d, d);
        g.setColour (darkColour);
        g.fillEllipse (cap);
        g.setGradientFill (juce::ColourGradient (mulBrightness (midColour, 1.33f), x2 + px, y2 + py,
                                                 midColour.withAlpha ((juce::uint8) 0), 0.6f * fw + px, 0.6f * fh + py, true));
        fillPie (g, cap, 0.0f, 2.0f * pi, 0.85f);

        g.setColour (lightColour);
        fillPie (g, cap, knobAngle (b) - 0.05f, knobAngle (b) + 0.05f, 0.5f);
    }
}

//==============================================================================
void QM_Slider::paintClassic (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    // This style shows a single value, without a modulation band. A square component takes the
    // vertical branch below.
    const auto v = param->getNormalisedValue();
    const bool inverted = param->isOrientationInverted();
    const auto well = findColour (Palette::well);
    const auto background = findColour (Palette::background);
    const auto panel = findColour (Palette::panel);
    const auto control = findColour (Palette::control);

    if (h < w)
    {
        const auto t = (float) h / 2.0f - 5.0f;
        g.setColour (well.withAlpha ((juce::uint8) 191));
        g.fillRoundedRectangle (2.0f, t, (float) w - 4.0f, 10.0f, 5.0f);
        juce::ColourGradient grad (background, 2.0f, t, panel, 2.0f, t + 10.0f, false);
        g.setGradientFill (grad);
        g.drawRoundedRectangle (2.0f, t, (float) w - 4.0f, 10.0f, 5.0f, 1.0f);

        const auto u = inverted ? 1.0f - v : v;
        // The thumb's centre is limited so that its 12 pixels stay inside. With w = 100, v = 0.5
        // puts the left edge at 44 and v = 0 puts it at 0.
        const auto x = juce::jlimit (6.0f, (float) w - 6.0f, (float) w * u) - 6.0f;
        const juce::Rectangle<float> thumb (x, 1.0f, 12.0f, (float) h - 2.0f);
        // Equal stops give a flat fill. The outer outline then runs from control to well and the
        // inner one the other way round, which gives a bevelled edge.
        grad.setColour (0, background);
        grad.setColour (1, background);
        g.setGradientFill (grad);
        g.fillRoundedRectangle (thumb, 5.0f);
        grad.setColour (0, control);
        grad.setColour (1, well);
        g.setGradientFill (grad);
        g.drawRoundedRectangle (thumb, 5.0f, 1.0f);
        grad.setColour (0, well);
        grad.setColour (1, control);
        g.setGradientFill (grad);
        g.drawRoundedRectangle (x + 1.0f, 2.0f, 10.0f, (float) h - 4.0f, 4.0f, 1.0f);
        return;
    }

    const auto x0 = (float) (w / 2 - 3);
    if (h - 4 < 6)
        return;

    g.setColour (well.withAlpha ((juce::uint8) 191));
    g.fillRoundedRectangle (x0, 2.0f, 6.0f, (float) h - 4.0f, 5.0f);
    const auto o = well.getBrightness();
    // The modulo wraps instead of saturating, so the outline stays distinct on bright wells: a
    // brightness of 0.9 gives edges of 0.1 and 0.4.
    g.setGradientFill (juce::ColourGradient (well.withBrightness (std::fmod (o + 0.2f, 1.0f)), x0, 2.0f,
                                             well.withBrightness (std::fmod (o + 0.5f, 1.0f)), x0 + 6.0f, (float) h - 2.0f, false));
    g.drawRoundedRectangle (x0, 2.0f, 6.0f, (float) h - 4.0f, 3.0f, 1.3f);

    // A twentieth of the height but at least 10 pixels: 15 for h = 300, 10 for h = 100.
    const int th = h / 20 > 10 ? h / 20 : 10;
    auto y = (float) h * (inverted ? v : 1.0f - v);
    // On very short faders the upper limit would fall below the lower one (4 against 6 for h =
    // 10). The inner jmax raises it, as jlimit needs ordered limits.
    y = juce::jlimit ((float) th / 2.0f + 1.0f, juce::jmax ((float) th / 2.0f + 1.0f, (float) h - (float) th / 2.0f - 1.0f), y);
    const auto corner = (float) (h - 4) / 3.0f;
    const juce::Rectangle<float> thumb (1.0f, y - (float) th / 2.0f, (float) w - 2.0f, (float) th);
    juce::ColourGradient grad (darkColour.withAlpha ((juce::uint8) 178), 1.0f, y, background.withAlpha ((juce::uint8) 178), 1.0f, y + (float) th, false);
    g.setGradientFill (grad);
    g.fillRoundedRectangle (thumb, corner);
    grad.setColour (0, control);
    grad.setColour (1, well);
    g.setGradientFill (grad);
    g.drawRoundedRectangle (thumb, corner, 1.0f);
    grad.setColour (0, well);
    grad.setColour (1, control);
    g.setGradientFill (grad);
    g.drawRoundedRectangle (2.0f, y - (float) th / 2.0f + 1.0f, (float) w - 4.0f, (float) th - 2.0f, corner, 1.0f);
}
