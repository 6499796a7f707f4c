// What the look and feel draws itself instead of its base class.

#include "gui_kit/StyleSheet.h"

using namespace juce;

namespace
{
    // Reads the look and feel's own table, so a colour overridden on a component has no effect on
    // what is painted through this helper, unlike component.findColour().
    Colour lookAndFeelColour (LookAndFeel& lf, int id)     { return lf.findColour (id); }
}

//==============================================================================
void StyleSheet::drawScrollbar (Graphics& g, ScrollBar& scrollbar, int x, int y, int width, int height,
                                bool vertical, int thumbStart, int thumbSize, bool, bool)
{
    g.fillAll (scrollbar.findColour (ScrollBar::backgroundColourId));

    // The slot is inset by 1 pixel and the thumb by 2. At the default width of 10 the slot is 8
    // wide with radius 4 and the thumb 6 wide with radius 3, so both end in half circles.
    Rectangle<float> slot ((float) x + 1.0f, (float) y + 1.0f, (float) width - 2.0f, (float) height - 2.0f);
    const float slotRadius = 0.5f * (vertical ? slot.getWidth() : slot.getHeight());

    Rectangle<float> thumb;

    // Two pixels come off each end as well: a thumb of size 30 starting at 50 is drawn from 52 to
    // 78. A size of 4 or less leaves an empty rectangle, which the isEmpty() test below skips.
    if (thumbSize > 0)
        thumb = vertical ? Rectangle<float> ((float) x + 2.0f, (float) thumbStart + 2.0f, (float) width - 4.0f, (float) thumbSize - 4.0f)
                         : Rectangle<float> ((float) thumbStart + 2.0f, (float) y + 2.0f, (float) thumbSize - 4.0f, (float) height - 4.0f);

    const float thumbRadius = 0.5f * (vertical ? (float) width - 4.0f : (float) height - 4.0f);

    // Start and extent across the bar, its short axis; every gradient below is laid out along
    // these.
    const float p = (float) (vertical ? x : y);
    const float e = (float) (vertical ? width : height);

    auto gradient = [&] (Colour c1, float from, Colour c2, float to)
    {
        return vertical ? ColourGradient (c1, from, 0.0f, c2, to, 0.0f, false)
                        : ColourGradient (c1, 0.0f, from, c2, 0.0f, to, false);
    };

    const auto thumbColour = scrollbar.findColour (ScrollBar::thumbColourId);
    Colour trackNear, trackFar;

    // updateStandardColours sets this id to transparent, so with the standard colours the first
    // slot fill shows nothing and only the edge shade after it is visible. The derived shades
    // serve a look and feel whose id has been removed.
    if (isColourSpecified (ScrollBar::trackColourId))
    {
        trackNear = trackFar = scrollbar.findColour (ScrollBar::trackColourId);
    }
    else
    {
        trackNear = thumbColour.overlaidWith (Colour (0x44000000));
        trackFar = thumbColour.overlaidWith (Colour (0x19000000));
    }

    Path slotPath;
    // A bar narrower than 2 pixels would give a negative radius, hence the floor at 0.
    slotPath.addRoundedRectangle (slot, juce::jmax (0.0f, slotRadius));

    g.setGradientFill (gradient (trackNear, p, trackFar, p + 0.7f * e));
    g.fillPath (slotPath);

    // Darkens the far edge only: for a bar 10 wide at 0 the shade begins at 6 and reaches its full
    // 10% at 10.
    g.setGradientFill (gradient (Colours::transparentBlack, p + 0.6f * e, Colour (0x19000000), p + e));
    g.fillPath (slotPath);

    if (thumbSize > 0 && ! thumb.isEmpty())
    {
        Path thumbPath;
        thumbPath.addRoundedRectangle (thumb, juce::jmax (0.0f, thumbRadius));

        g.setColour (thumbColour);
        g.fillPath (thumbPath);

        {
            Graphics::ScopedSaveState state (g);
            // A gradient extends its first colour backwards without end, so without this clip the
            // near half of the thumb would be tinted too. The saved state restores the clip before
            // the outline is stroked, which needs the whole thumb.
            g.reduceClipRegion (vertical ? Rectangle<int> (x + width / 2, y, width, height)
                                         : Rectangle<int> (x, y + height / 2, width, height));
            g.setGradientFill (gradient (Colour (0x10000000), p + 0.6f * e, Colours::transparentBlack, p + e));
            g.fillPath (thumbPath);
        }

        g.setColour (Colour (0x4c000000));
        g.strokePath (thumbPath, PathStrokeType (0.4f));
    }
}

//==============================================================================
Typeface::Ptr StyleSheet::getTypefaceForFont (const Font& font)
{
    // Only the italic flag selects the face; the font's name and bold style are ignored. When the
    // chosen face is null the base class resolves the font in the usual way.
    if (typefaces != nullptr)
    {
        auto& face = font.isItalic() ? typefaces->italic : typefaces->regular;

        if (face != nullptr)
            return face;
    }

    return LookAndFeel_V4::getTypefaceForFont (font);
}

//==============================================================================
void StyleSheet::drawButtonBackground (Graphics& g, Button& button, const Colour&, bool highlighted, bool down)
{
    // The colour JUCE passes in is ignored, because drawButtonShape looks the button's colours up
    // itself. The toggle state becomes its "on" argument.
    drawButtonShape (g, button, highlighted, down, button.getToggleState());
}

Font StyleSheet::getTextButtonFont (TextButton&, int buttonHeight)
{
    // Height 20 gives 14; from 23 upwards the 16 limit applies.
    return Font (juce::jmin (0.7f * (float) buttonHeight, 16.0f));
}

void StyleSheet::drawButtonText (Graphics& g, TextButton& button, bool, bool)
{
    // The text area is 8 smaller than the button each way, so at 11 or less there would be 3
    // pixels or fewer for the label.
    if (button.getWidth() <= 11 || button.getHeight() <= 11)
        return;

    g.setFont (getTextButtonFont (button, button.getHeight()));

    // The on colour serves both toggle states, so setting only textColourOffId on a button changes
    // nothing here. The hue drifts with the position in the parent, by the same formula as
    // drawButtonShape: x + y = 150 turns it by 0.01, or 3.6 degrees.
    auto colour = button.findColour (TextButton::textColourOnId)
                        .withRotatedHue ((float) (button.getX() + button.getY()) / 15000.0f);

    if (! button.isEnabled())
        colour = colour.withAlpha ((uint8) 0x80);

    g.setColour (colour);
    g.drawFittedText (button.getButtonText(), 4, 4, button.getWidth() - 8, button.getHeight() - 8,
                      Justification::centred, 2);
}

void StyleSheet::drawToggleButton (Graphics& g, ToggleButton& button, bool, bool)
{
    // The state shows in colour alone, with no tick box: this one colour draws both the frame and
    // the text.
    const auto colour = button.getToggleState() ? Colour (0xffffd700)
                                                : button.findColour (Palette::text).withAlpha ((uint8) 0x54)
                                                                                  .withMultipliedSaturation (0.5f);
    g.setColour (colour);
    g.drawRoundedRectangle (1.0f, 1.0f, (float) button.getWidth() - 2.0f, (float) button.getHeight() - 2.0f, 5.0f, 0.7f);

    // Starts from the context's current font so that its face and style carry over, changing only
    // the height, which reaches its limit of 12 at a button height of 16.
    auto font = g.getCurrentFont();
    font.setHeight (juce::jmin (0.75f * (float) button.getHeight(), 12.0f));
    g.setFont (font);
    g.drawFittedText (button.getButtonText(), button.getLocalBounds(), Justification::centred, 10);
}

// Recolours the button's image instead of painting it: the image is a child component that draws
// itself afterwards. Brightness is set to fixed levels, not multiplied, so repeated paints do not
// push it further each time.
void StyleSheet::drawDrawableButton (Graphics& g, DrawableButton& button, bool, bool)
{
    const bool on = button.getToggleState();
    drawButtonShape (g, button, button.isMouseOver (false), button.isMouseButtonDown (false), on);

    // The toggled-on normal image when the button is on and has one, else the normal image.
    auto* shape = dynamic_cast<DrawableShape*> (button.getNormalImage());

    // An image of another kind, such as a composite of several shapes, keeps its own colours; the
    // button shape behind it is already drawn.
    if (shape == nullptr)
        return;

    // Wrapping at 1 keeps the lines apart from the background. A background of 0.1 gives c = 0.43
    // and strokes of about 0.66 on and 0.54 off; a background of 0.8 wraps to 0.13 and gives 0.48
    // and 0.30.
    const float c = std::fmod (findColour (Palette::background).getBrightness() + 0.33f, 1.0f);
    const float strokeBrightness = on ? 0.4f + 0.6f * c : 0.2f + 0.8f * c;

    shape->setStrokeFill (shape->getStrokeFill().colour.withBrightness (strokeBrightness));

    auto stroke = shape->getStrokeType();
    stroke.setStrokeThickness (1.5f);
    shape->setStrokeType (stroke);

    // Half a turn away from the stroke, so the outline stands out from the fill: a stroke of 0.66
    // wraps to 0.16 and gives a fill of about 0.33.
    const float fillBrightness = 0.2f + 0.8f * std::fmod (strokeBrightness + 0.5f, 1.0f);
    shape->setFill (shape->getFill().colour.withBrightness (fillBrightness));
}

//==============================================================================
void StyleSheet::fillTextEditorBackground (Graphics& g, int, int, TextEditor& editor)
{
    g.setColour (editor.isEnabled() ? editor.findColour (TextEditor::backgroundColourId)
                                    : editor.findColour (Palette::panel));
    g.fillAll();
}

void StyleSheet::drawTextEditorOutline (Graphics& g, int width, int height, TextEditor& editor)
{
    auto colour = editor.findColour (TextEditor::outlineColourId);

    // Disabled takes precedence over focus, and a read-only editor keeps the plain outline even
    // when focused. Passing true counts focus held by a child component.
    if (! editor.isEnabled())
        colour = colour.withAlpha ((uint8) 0x80);
    else if (! editor.isReadOnly() && editor.hasKeyboardFocus (true))
        colour = editor.findColour (TextEditor::focusedOutlineColourId);

    g.setColour (colour);
    g.drawRect (0, 0, width, height, 1);
}

//==============================================================================
void StyleSheet::drawTreeviewPlusMinusBox (Graphics& g, const Rectangle<float>& area, Colour backgroundColour,
                                           bool isOpen, bool isMouseOver)
{
    // Drawn in a unit square and scaled later. As y grows downwards, the open triangle points down
    // and the closed one points right.
    Path triangle;

    if (isOpen)
        triangle.addTriangle (0.0f, 0.0f, 1.0f, 0.0f, 0.5f, 1.0f);
    else
        triangle.addTriangle (0.0f, 0.0f, 1.0f, 0.5f, 0.0f, 1.0f);

    // Full contrast yields black or white, and forcing the brightness to 0.5 turns either into mid
    // grey. Hovering shows only as higher opacity.
    g.setColour (backgroundColour.contrasting (1.0f).withAlpha (isMouseOver ? 0.8f : 0.5f).withBrightness (0.5f));

    // Keeps the middle half of the height: an area of 16 by 16 leaves 12 by 8, in which the
    // triangle, keeping its proportions, becomes 8 by 8. The emptiness test avoids fitting it into
    // a box with no size.
    const auto target = area.reduced (2.0f, area.getHeight() / 4.0f);

    if (! target.isEmpty())
        g.fillPath (triangle, triangle.getTransformToScaleToFit (target, true));
}

void StyleSheet::drawAlertBox (Graphics& g, AlertWindow& window, const Rectangle<int>& textArea, TextLayout& layout)
{
    // The colours the base class uses come from the AlertWindow ids filled by
    // updateStandardColours.
    LookAndFeel_V4::drawAlertBox (g, window, textArea, layout);
}

//==============================================================================
void StyleSheet::drawPopupMenuBackground (Graphics& g, int width, int height)
{
    // Larger menus drift further in hue towards the far corner: 200 by 300 gives 550 / 15000,
    // about 0.037 of a turn.
    const float shift = (float) (width + height) * 1.1f / 15000.0f;
    const auto panel = lookAndFeelColour (*this, Palette::panel);
    const auto background = lookAndFeelColour (*this, Palette::background);
    const auto outline = lookAndFeelColour (*this, Palette::outline);

    g.setGradientFill (ColourGradient (panel, 0.0f, 0.0f,
                                       background.darker (0.4f).withRotatedHue (shift), (float) width, (float) height, true));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 4.0f);

    g.setGradientFill (ColourGradient (outline, 0.0f, 0.0f,
                                       outline.withRotatedHue (shift), (float) width, (float) height, true));
    // The half-pixel inset centres the 1-pixel line on whole pixels, so it stays sharp and inside
    // the window.
    g.drawRoundedRectangle (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f, 4.0f, 1.0f);
}

void StyleSheet::drawPopupMenuSectionHeader (Graphics& g, const Rectangle<int>& area, const String& name)
{
    // Based on the header's position, so headers further down a menu differ slightly: y = 300 adds
    // 0.01 of a turn. Background and text shift together.
    const float shift = (float) (area.getX() / 2 + area.getY() / 2) / 15000.0f;

    g.setColour (lookAndFeelColour (*this, Palette::panel).withRotatedHue (shift));
    g.fillRect (area);

    g.setFont (getPopupMenuFont().boldened());
    g.setColour (findColour (PopupMenu::headerTextColourId).withRotatedHue (shift));
    // Bottom-aligned in the upper 80% of the area, which leaves a gap under the text: 4 pixels at
    // a height of 20.
    g.drawFittedText (name, area.getX() + 12, area.getY(), area.getWidth() - 16, (int) (0.8f * (float) area.getHeight()),
                      Justification::bottomLeft, 1);
}

//==============================================================================
void StyleSheet::drawComboBox (Graphics& g, int, int, bool, int, int, int, int, ComboBox& comboBox)
{
    // Painted from back to front: translucent fill, arrows, frame, highlight. The button rectangle
    // passed by JUCE is ignored, since the shape functions work from the component's own size.
    g.fillAll (comboBox.findColour (Palette::well).withAlpha ((uint8) 0xa8));
    drawComboBoxShape (g, comboBox);
    drawInsetBox (g, comboBox);
    drawGlassOverlay (g, comboBox);
}

//==============================================================================
void StyleSheet::drawLabel (Graphics& g, Label& label)
{
    // Stored on the label so that the editor it opens, which takes over the label's explicit
    // colours, uses the current scheme. A value set on the label for this id is overwritten at the
    // next paint. It comes before the width test so that narrow labels get it too.
    label.setColour (TextEditor::textColourId, findColour (TextEditor::textColourId));

    if (label.getWidth() <= 9)
        return;

    g.setColour (label.findColour (Label::outlineColourId));
    g.drawRect (label.getLocalBounds(), 1);

    // The outline stays while editing, but the text is left to the editor on top, or both would
    // show.
    if (label.isBeingEdited())
        return;

    const auto textColour = label.findColour (Label::textColourId);
    // Scaling the alpha rather than setting it preserves any transparency the label's own colour
    // has.
    g.setColour (textColour.withMultipliedAlpha (label.isEnabled() ? 1.0f : 0.25f));
    g.setFont (label.getFont());

    auto text = label.getText();

    // Masks what is painted, not what getText() returns: in a label named "Password", "abc123"
    // shows as six stars. Text that itself contains the word, such as a prompt "Enter password",
    // stays readable.
    if (label.getName().containsIgnoreCase ("password") && ! text.containsIgnoreCase ("password"))
        text = String::repeatedString ("*", text.length());

    // The line limit is the inner height in pixels, in effect as many lines as fit. At a height of
    // 6 or less it would drop to 0 or below, hence the minimum of 1.
    g.drawFittedText (text, 3, 3, label.getWidth() - 6, label.getHeight() - 6, label.getJustificationType(),
                      juce::jmax (1, label.getHeight() - 6), label.getMinimumHorizontalScale());
}

//==============================================================================
void StyleSheet::drawLinearSlider (Graphics& g, int x, int y, int width, int height,
                                   float sliderPos, float minSliderPos, float maxSliderPos,
                                   Slider::SliderStyle style, Slider& slider)
{
    // Only the two-value styles are drawn here; every other style, including the three-value ones,
    // goes to the base class.
    if (style != Slider::TwoValueHorizontal && style != Slider::TwoValueVertical)
    {
        LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
        return;
    }

    const auto text = lookAndFeelColour (*this, Palette::text);
    // The band fills the middle half of the height: from 5 to 15 for a slider 20 high at y = 0.
    // The end markers drawn last span the full height and so stand out above and below it.
    const float top = (float) y + (float) height / 4.0f;
    const float bandHeight = (float) height / 2.0f;

    g.setColour (lookAndFeelColour (*this, Palette::well).withAlpha ((uint8) 0x80));
    g.fillRoundedRectangle ((float) x, top, (float) width, bandHeight, 4.0f);

    g.setColour (text.withAlpha ((uint8) (slider.isEnabled() ? 0x80 : 0x40)));
    g.fillRoundedRectangle (minSliderPos, top, maxSliderPos - minSliderPos, bandHeight, 4.0f);

    g.setColour (slider.isEnabled() ? text : text.withMultipliedBrightness (0.5f));
    g.drawLine (minSliderPos, (float) y, minSliderPos, (float) (y + height), 3.0f);
    g.drawLine (maxSliderPos, (float) y, maxSliderPos, (float) (y + height), 3.0f);
}

void StyleSheet::drawRotarySlider (Graphics&, int, int, int, int, float, float, float, Slider&)
{
    // The program's own knob paints itself.
}

//==============================================================================
void StyleSheet::drawCornerResizer (Graphics& g, int w, int h, bool, bool)
{
    // Two thin lines run towards the centre and stop 2 pixels short of it. At 16 by 16 they are x
    // = 8 from 0 to 6 and y = 8 from 0 to 6.
    const int w2 = w / 2, h2 = h / 2;
    g.setColour (lookAndFeelColour (*this, Palette::text));
    g.drawLine ((float) w2, 0.0f, (float) w2, (float) (h2 - 2), 0.5f);
    g.drawLine (0.0f, (float) h2, (float) (w2 - 2), (float) h2, 0.5f);
}

void StyleSheet::drawResizableFrame (Graphics& g, int w, int h, const BorderSize<int>& border)
{
    if (border.isEmpty())
        return;

    const Rectangle<int> content (border.getLeft(), border.getTop(),
                                  w - border.getLeftAndRight(), h - border.getTopAndBottom());

    Graphics::ScopedSaveState state (g);
    // Keeps the frame off the content. With a border of 4 around a 200 by 100 window the content
    // is (4, 4, 192, 92) and the line runs just outside it, along (3, 3, 194, 94).
    g.excludeClipRegion (content);
    g.setColour (lookAndFeelColour (*this, Palette::background));
    g.drawRect (border.getLeft() - 1, border.getTop() - 1,
                juce::jmax (0, content.getWidth() + 2), juce::jmax (0, content.getHeight() + 2), 1);
}

//==============================================================================
int StyleSheet::getTabButtonBestWidth (TabBarButton& button, int tabDepth)
{
    // Rounded up so that a fraction of a pixel does not cut the last letter. The 20 pixels are
    // added after the clamp, so a depth of 30 returns between 80 and 260.
    const int textWidth = (int) std::ceil (Font (0.6f * (float) tabDepth).getStringWidthFloat (button.getButtonText().trim()));
    const int w = textWidth + 2 * getTabButtonOverlap (tabDepth);
    return juce::jlimit (2 * tabDepth, 8 * tabDepth, w) + 20;
}

void StyleSheet::drawTableHeaderBackground (Graphics& g, TableHeaderComponent& header)
{
    const auto panel = lookAndFeelColour (*this, Palette::panel);

    g.setGradientFill (ColourGradient (panel, 0.0f, 0.0f,
                                       lookAndFeelColour (*this, Palette::control), 0.0f, (float) header.getHeight(), false));
    g.fillAll();

    g.setColour (panel);
    g.drawLine (0.0f, (float) header.getHeight(), (float) header.getWidth(), (float) header.getHeight());
}

void StyleSheet::drawTableHeaderColumn (Graphics& g, TableHeaderComponent&, const String& columnName, int,
                                        int width, int height, bool, bool, int columnFlags)
{
    // Affects only the title shown; the column keeps its name in the header component.
    auto title = capitaliseFirstLetter (columnName);

    if (title.equalsIgnoreCase ("User_Name"))
        title = "User";

    // The style name makes isItalic() true, which is how getTypefaceForFont comes to pick the
    // italic face.
    g.setFont (Font (Font::getDefaultSansSerifFontName(), "Italic", 13.0f));
    g.setColour (lookAndFeelColour (*this, Palette::text).withMultipliedAlpha (0.5f));
    g.drawText (title, Rectangle<int> (4, 4, width - 8, height - 8), Justification::centredLeft, false);

    const bool forwards = (columnFlags & TableHeaderComponent::sortedForwards) != 0;
    const bool backwards = (columnFlags & TableHeaderComponent::sortedBackwards) != 0;

    if (forwards || backwards)
    {
        const float h = (float) height, w = (float) width;
        // This one value flips the triangle. At a height of 20, forwards puts the base at y = 13
        // and the tip at 7, pointing up; backwards swaps the two, pointing down.
        const float t = (forwards ? 0.35f : 0.65f) * h;

        Path triangle;
        triangle.addTriangle (w - h, h - t, w - 0.75f * h, t, w - 0.5f * h, h - t);
        g.setColour (lookAndFeelColour (*this, Palette::accent));
        g.fillPath (triangle);
    }

    // Guarantees a positive height for the divider, which leaves 3 pixels free at top and bottom.
    if (height - 3 > 3)
    {
        g.setColour (lookAndFeelColour (*this, Palette::panel));
        g.fillRect (width - 1, 3, 1, height - 6);
    }
}

//==============================================================================
// Shared shape functions

void drawButtonShape (Graphics& g, Component& button, bool highlighted, bool down, bool on)
{
    const int w = button.getWidth(), h = button.getHeight();

    // Besides skipping buttons too small to show a shape, this keeps the corner radius below at 1
    // or more: h / 3 - 2 in whole numbers is 1 at a height of 10 and 6 at 24.
    if (w < 10 || h < 10)
        return;

    // The pressed state selects the colour id here; the toggle state acts later through "on".
    // Passing false means the button's own colour or the look and feel's is used, never one set on
    // a parent.
    const auto base = button.findColour (down ? TextButton::buttonOnColourId : TextButton::buttonColourId, false);

    // Clamping first leaves headroom for the two steps of 0.2. A base of 0.4 on an enabled button
    // becomes 0.6, then 0.8 when on or 0.45 when off.
    float b = juce::jlimit (0.0f, 0.5f, base.getBrightness());
    const float s = juce::jlimit (0.0f, 0.3f, base.getSaturation());
    const float a = juce::jlimit (0.0f, 0.6f, (float) base.getAlpha() / 255.0f);

    if (highlighted)
        b += 0.2f;

    if (button.isEnabled())
        b += 0.2f;

    // The mere presence of the property counts, even if its value is false, whereas "square" below
    // is read as a value.
    on = on || button.getProperties().contains ("alwaysOn");

    const float brightness = juce::jlimit (0.0f, 1.0f, on ? b + 0.2f : 0.75f * b);
    const float sat = juce::jlimit (0.0f, 0.7f, on ? s + 0.4f : s);
    const float alpha = on ? a : 0.5f * a;

    // The position-dependent hue gives neighbouring buttons slightly different tints, in step with
    // drawButtonText.
    const auto c1 = base.withBrightness (brightness)
                        .withSaturation (sat)
                        .withAlpha (alpha)
                        .withRotatedHue ((float) (button.getX() + button.getY()) / 15000.0f);
    const auto c2 = c1.withMultipliedBrightness (0.7f);

    const Rectangle<float> area (1.0f, 1.0f, (float) w - 2.0f, (float) h - 2.0f);
    const bool square = (bool) button.getProperties().getWithDefault ("square", false);

    Path shape;

    if (square)
        shape.addRectangle (area);
    else
        shape.addRoundedRectangle (area, (float) (h / 3 - 2));

    g.setGradientFill (ColourGradient (c1, 0.0f, 0.0f, c2, (float) w, (float) h, true));
    g.fillPath (shape);

    // Same start colour as the fill but fading to 30% instead of 70% brightness, so the outline
    // grows more distinct towards the bottom right.
    g.setGradientFill (ColourGradient (c1, 0.0f, 0.0f, c1.withMultipliedBrightness (0.3f), (float) w, (float) h, true));
    g.strokePath (shape, PathStrokeType (1.0f));
}

void drawComboBoxShape (Graphics& g, Component& comboBox)
{
    const float w = (float) comboBox.getWidth();
    // The arrows sit in a square of this side at the top right. For a box of 100 by 20 the tips
    // are at (90, 5) and (90, 15), with the bases at y = 9 and 11.
    const float m = (float) juce::jmin (comboBox.getWidth(), comboBox.getHeight());

    Path arrows;
    arrows.addTriangle (w - 0.5f * m, 0.25f * m, w - 0.3f * m, 0.45f * m, w - 0.7f * m, 0.45f * m);
    arrows.addTriangle (w - 0.5f * m, 0.75f * m, w - 0.3f * m, 0.55f * m, w - 0.7f * m, 0.55f * m);

    g.setColour (comboBox.findColour (Palette::text).withMultipliedAlpha (comboBox.isEnabled() ? 1.0f : 0.3f));
    g.fillPath (arrows);
}

void drawInsetBox (Graphics& g, Component& c)
{
    const int w = c.getWidth(), h = c.getHeight();

    if (w < 8 || h < 8)
        return;

    const auto control = c.findColour (Palette::control);
    auto nearColour = control.withMultipliedBrightness (0.5f);
    auto farColour = control.withRotatedHue ((float) w / 15000.0f);

    // Hover and focus add up: with both, the far colour is scaled by 1.25 * 1.5 = 1.875. Both
    // tests include child components, so a label inside a combo box counts as well.
    if (c.isMouseOver (true))
    {
        nearColour = nearColour.withMultipliedBrightness (1.2f);
        farColour = farColour.withMultipliedBrightness (1.25f);
    }

    if (c.hasKeyboardFocus (true))
    {
        farColour = farColour.withMultipliedBrightness (1.5f);
        nearColour = nearColour.withMultipliedBrightness (1.4f);
    }

    g.setGradientFill (ColourGradient (nearColour, 0.0f, 0.0f, farColour, (float) w, 2.0f / 3.0f * (float) h, true));
    g.drawRect (Rectangle<float> (0.5f, 0.5f, (float) w - 1.0f, (float) h - 1.0f), 1.0f);
}

void drawGlassOverlay (Graphics& g, Component& c)
{
    const float w = (float) c.getWidth(), h = (float) c.getHeight();
    const auto glow = c.findColour (Palette::text).interpolatedWith (Colours::white, 0.5f).withAlpha ((uint8) 0x1a);

    // An L-shaped band 12 pixels thick, kept 6 pixels from the edges: up the left side, along the
    // top, and back along the inner edge.
    Path band;
    band.startNewSubPath (6.0f, h - 6.0f);
    band.lineTo (6.0f, 12.0f);
    band.quadraticTo (4.0f, 4.0f, 12.0f, 6.0f);
    band.lineTo (w - 6.0f, 6.0f);
    band.lineTo (w - 6.0f, 18.0f);
    band.lineTo (w / 3.0f, 18.0f);
    band.quadraticTo (12.0f, 12.0f, 18.0f, h / 3.0f);
    band.lineTo (18.0f, h - 6.0f);
    band.closeSubPath();

    // Two fills because each gradient fades in a different direction. At y = 12 the first reaches
    // zero near x = 54 along the top; at x = 12 the second does so near y = 54 down the side. They
    // overlap at the corner, which is brightest.
    g.setGradientFill (ColourGradient (glow, 0.0f, 0.0f, glow.withAlpha ((uint8) 0), 6.0f, 24.0f, false));
    g.fillPath (band);
    g.setGradientFill (ColourGradient (glow, 0.0f, 0.0f, glow.withAlpha ((uint8) 0), 24.0f, 6.0f, false));
    g.fillPath (band);
}

String capitaliseFirstLetter (const String& s)
{
    if (s.isEmpty())
        return s;

    // The rest is left as it is, not lower-cased: "fooBar" becomes "FooBar".
    return s.substring (0, 1).toUpperCase() + s.substring (1);
}
