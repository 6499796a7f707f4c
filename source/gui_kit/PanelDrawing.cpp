/*
 * Paints the recurring decorations straight into the Graphics passed in: title boxes, bevelled
 * frames, panels, curve wells, markers and item boxes. The functions keep no state between calls,
 * so each result depends on its arguments, the component's size and state, and the palette
 * colours. Small hue shifts, measured as pixels divided by 15000, let large shapes drift slightly
 * in colour from one side to the other. Fills come before outlines throughout, because later
 * strokes must lie on top.
 */
#include "gui_kit/PanelDrawing.h"
#include "gui_kit/ScreenAreas.h"
#include "gui_kit/StyleSheet.h"

#include <cmath>

using namespace juce;

namespace
{
    Font italicFont (float height)
    {
        return Font (Font::getDefaultSansSerifFontName(), "Italic", height);
    }

    /** Three stops: the brightened colour at 0 and 0.6, the colour's RGB with alpha 0 at 1. */
    ColourGradient bevelGradient (Colour colour, float factor, Point<float> from, Point<float> to)
    {
        // Both stops before 0.6 use the same colour, so the lit part is flat and the fade happens
        // in the last 40 % of the distance. Over a band 5 pixels thick that is 3 solid pixels and
        // 2 fading ones.
        const auto lit = colour.withMultipliedBrightness (factor);
        ColourGradient gradient (lit, from, colour.withAlpha ((uint8) 0), to, false);
        gradient.addColour (0.6, lit);
        return gradient;
    }
}

//==============================================================================
void drawTitleBox (Graphics& g, Component& c, const String& title, Rectangle<float> area)
{
    g.setColour (c.findColour (Palette::headerFill));
    g.fillRoundedRectangle (area, 4.0f);

    g.setFont (italicFont (10.0f));
    g.setColour (c.findColour (Palette::headerText));
    g.drawText (title, area, Justification::centred, false);
}

// Forwards to drawTitleBox, so a change there alters section headers too.
void drawSectionHeader (Graphics& g, Component& c, const String& title, Rectangle<float> area)
{
    drawTitleBox (g, c, title, area);
}

//==============================================================================
void drawGraphBackground (Graphics& g, Component& c, Colour colour)
{
    if (colour == Colour())
        colour = c.findColour (Palette::control);

    const float w = (float) c.getWidth(), h = (float) c.getHeight();
    // The bevel is a twenty-fifth of the shorter side, kept within 2 to 5.32 pixels: a 100 x 200
    // component gets 4, one 40 pixels high gets 2 instead of 1.6, and from 133 pixels upwards it
    // stays at 5.32.
    const float e = jlimit (2.0f, 5.32f, jmin (w, h) / 25.0f);

    const auto centre = c.getScreenPosition() + Point<int> (c.getWidth() / 2, c.getHeight() / 2);
    const auto area = getMonitorAreaFor (c);
    // The angle runs from the component's centre to the top middle of its display. Directly below
    // that point the offset is 0, atan2 gives pi, and adding pi makes a full turn, so the sine is
    // 0 and the cosine 1.
    const float theta = std::atan2 ((float) (centre.x - (area.getX() + area.getWidth() / 2)), (float) -centre.y)
                        + MathConstants<float>::pi;
    const float s = std::sin (theta), k = std::cos (theta);

    // Fills one four-cornered side of the frame. The gradient runs from the outer edge to the
    // inner one, so the colour has faded out where the frame meets the interior.
    auto band = [&] (std::initializer_list<Point<float>> corners, Point<float> from, Point<float> to, float factor)
    {
        Path p;
        bool first = true;

        for (auto corner : corners)
        {
            if (first)
                p.startNewSubPath (corner);
            else
                p.lineTo (corner);

            first = false;
        }

        p.closeSubPath();
        g.setGradientFill (bevelGradient (colour, factor, from, to));
        g.fillPath (p);
    };

    // The factors stay between 0.2 and 1.0, and opposite sides add up to 1.2. For a component
    // centred below the light the top gets 0.2, the bottom 1.0 and both sides 0.6, which reads as
    // a sunken frame. The slanted ends share their corners, so the four sides meet in mitred
    // joints.
    band ({ { 0, 0 }, { e, e }, { w - e, e }, { w, 0 } },         { 0, 0 }, { 0, e },     0.6f - 0.4f * k);
    band ({ { 0, h }, { e, h - e }, { w - e, h - e }, { w, h } }, { 0, h }, { 0, h - e }, 0.6f + 0.4f * k);
    band ({ { w, 0 }, { w - e, e }, { w - e, h - e }, { w, h } }, { w, 0 }, { w - e, 0 }, 0.6f - 0.4f * s);
    band ({ { 0, 0 }, { e, e }, { e, h - e }, { 0, h } },         { 0, 0 }, { e, 0 },     0.6f + 0.4f * s);
}

// The int is ignored. Passing an explicit Colour() selects the other overload, so this call does
// not recurse.
void drawGraphBackground (Graphics& g, Component& c, int)
{
    drawGraphBackground (g, c, Colour());
}

//==============================================================================
void drawRoundedPanel (Graphics& g, Rectangle<float> area, Colour colour)
{
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    g.setColour (colour);
    // The fill is inset by one pixel to stay under the outline drawn next. The jmax calls keep
    // areas narrower than the insets from producing negative sizes.
    g.fillRoundedRectangle (x + 1.0f, y + 1.0f, jmax (w - 2.0f, 0.0f), jmax (h - 2.0f, 0.0f), 4.0f);

    // The hue follows the horizontal position: a panel from x = 300 to 450 shifts its light colour
    // by 0.02 and its dark one by 0.03 of the colour circle.
    const auto light = colour.withMultipliedBrightness (1.35f).withRotatedHue (x / 15000.0f);
    const auto dark = colour.withMultipliedBrightness (0.75f).withRotatedHue ((x + w) / 15000.0f);

    g.setGradientFill (ColourGradient (light, 0.2f * w, 0.2f * h, dark, 0.9f * w, 0.9f * h, true));
    g.drawRoundedRectangle (x + 1.5f, y + 1.5f, jmax (w - 3.0f, 0.0f), jmax (h - 3.0f, 0.0f), 4.0f, 1.5f);

    // The second stroke lies further out and swaps the two colours, so light faces dark across the
    // outline. The inner stroke covers 0.75 to 2.25 pixels from the edge and this one 0 to 1.5,
    // overlapping it.
    g.setGradientFill (ColourGradient (dark, 0.2f * w, 0.2f * h, light, 0.9f * w, 0.9f * h, true));
    g.drawRoundedRectangle (x + 0.75f, y + 0.75f, jmax (w - 1.5f, 0.0f), jmax (h - 1.5f, 0.0f), 4.0f, 1.5f);
}

void drawTitledPanel (Graphics& g, Component& c, const String& title, Rectangle<float> area)
{
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    // A radial gradient centred on the middle of the top edge, with half the width as its radius:
    // on a panel 200 pixels wide the panel colour is reached 100 pixels from that point.
    g.setGradientFill (ColourGradient (c.findColour (Palette::control), x + w / 2.0f, y,
                                       c.findColour (Palette::panel), x, y, true));
    g.fillRect (area);

    g.setColour (c.findColour (Palette::translucentText));
    g.setFont (italicFont (10.0f));
    g.drawText (title, Rectangle<int> ((int) x, (int) y, (int) w, (int) h), Justification::centred, true);

    g.setColour (c.findColour (Palette::text).withAlpha ((uint8) 0x80));
    g.drawLine (x, y + h, x + w, y + h, 1.0f);
}

//==============================================================================
void drawCurveGraphBackground (Graphics& g, Component& c, Path curve)
{
    const int width = c.getWidth(), height = c.getHeight();

    // The 8-pixel margins take 16 pixels of the width, so a narrower component is left unpainted,
    // without even the well.
    if (width < 20)
        return;

    g.setColour (c.findColour (Palette::well));
    g.fillRect (0, 0, width, height);

    // A curve without width or height is drawn as a flat line across the middle of the well
    // instead of being scaled by an infinite factor.
    const auto bounds = curve.getBounds();
    const float sx = bounds.getWidth() > 0.0f ? ((float) width - 16.0f) / bounds.getWidth() : 0.0f;
    const float sy = bounds.getHeight() > 0.0f ? ((float) height - 16.0f) / bounds.getHeight() : 0.0f;
    const float tx = bounds.getWidth() > 0.0f ? 8.0f : (float) width / 2.0f;
    const float ty = bounds.getHeight() > 0.0f ? 8.0f : (float) height / 2.0f;

    // The order matters: the curve moves to the origin first, so that scaling cannot shift it, and
    // then into the margin. With a width of 216 and a curve from x = 1 to 3 the scale is 100, so
    // the ends land on 8 and 208. The path is a copy, so the caller's curve stays as it was.
    curve.applyTransform (AffineTransform::translation (-bounds.getX(), -bounds.getY())
                                          .scaled (sx, sy)
                                          .translated (tx, ty));

    const auto base = c.findColour (Palette::well);
    // Moves the brightness half the range away, wrapping at 1, so the curve contrasts with dark
    // and light wells alike: 0.2 becomes 0.7 and 0.8 becomes 0.3.
    const auto c1 = base.withBrightness (std::fmod (base.getBrightness() + 0.5f, 1.0f));
    const auto c2 = c1.withRotatedHue (0.2f).withAlpha ((uint8) 0x33);

    ColourGradient gradient (c1, (float) width / 2.0f, (float) height / 2.0f, c2, 0.0f, 0.0f, true);
    gradient.addColour (0.7, c1.withAlpha ((uint8) 0xcc));

    g.setGradientFill (gradient);
    g.strokePath (curve, PathStrokeType (1.3f, PathStrokeType::mitered, PathStrokeType::butt));

    drawGlassOverlay (g, c);
}

void drawAccentMarker (Graphics& g, Component& c, float x, float y)
{
    const int width = c.getWidth(), height = c.getHeight();

    if (width < 10 || height < 10)
        return;

    // Restores the caller's clip region on return. The reduced clip keeps a marker near the edge
    // off the outermost pixel on each side.
    Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (1, 1, width - 2, height - 2);

    const float px = (float) width * x;
    // Screen y grows downwards, so the relative height is subtracted: y = 0.25 in a height of 100
    // gives 75.
    const float py = (float) height - (float) height * y;
    const auto accent = c.findColour (Palette::accent);

    g.setColour (accent.withAlpha ((uint8) 0x99));
    g.fillEllipse (px - 5.0f, py - 5.0f, 10.0f, 10.0f);

    g.setColour (accent);
    g.drawEllipse (px - 5.0f, py - 5.0f, 10.0f, 10.0f, 1.3f);
}

void drawItemBox (Graphics& g, Component& c)
{
    const float w = (float) c.getWidth(), h = (float) c.getHeight();
    const float d = (w + h) / 15000.0f;

    auto p = c.findColour (Palette::panel);
    const auto pShift = p.withRotatedHue (d);
    auto o = c.findColour (Palette::outline);
    auto oShift = o.withRotatedHue (d);

    // The argument true counts the mouse over child components as well. The factors multiply, so a
    // hovered box on the desktop starts from 1.95 times the brightness.
    if (c.isMouseOver (true))
    {
        p = p.withMultipliedBrightness (1.3f);
        o = o.withMultipliedBrightness (1.3f);
    }

    if (c.isOnDesktop())
    {
        p = p.withMultipliedBrightness (1.5f);
        o = o.withMultipliedBrightness (1.5f);
        oShift = oShift.withMultipliedBrightness (1.5f);
    }

    g.setGradientFill (ColourGradient (p, 0.0f, 0.0f, pShift, w, h, false));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 4.0f);

    g.setGradientFill (ColourGradient (o, 0.0f, 0.0f, oShift, w, h, false));
    g.drawRoundedRectangle (1.0f, 1.0f, w - 2.0f, h - 2.0f, 4.0f, 1.0f);
}

void paintPanelGradient (Graphics& g, Component& c)
{
    const float w = (float) c.getWidth(), h = (float) c.getHeight();
    const float d = w / 15000.0f;

    const auto p = c.findColour (Palette::panel);
    const auto pDark = p.withMultipliedBrightness (0.75f).withRotatedHue (d);
    const auto o = c.findColour (Palette::outline);
    const auto oShift = o.withRotatedHue (d);

    // Both end points have y = 0, so the colour changes from left to right only.
    g.setGradientFill (ColourGradient (p, 0.0f, 0.0f, pDark, w, 0.0f, false));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 4.0f);

    g.setGradientFill (ColourGradient (o, 0.0f, 0.0f, oShift, w, 0.0f, false));
    g.drawRoundedRectangle (0.0f, 0.0f, w, h, 4.0f, 1.0f);
}

bool isLightScheme()
{
    // Asks the default look-and-feel, not a component, so colour overrides on single components do
    // not affect the answer. A brightness of exactly 0.5 counts as light.
    return LookAndFeel::getDefaultLookAndFeel().findColour (Palette::tint).getBrightness() >= 0.5f;
}
