/*
 * Renders the shared drawing functions, ColorShiftingComponent and parts of the style sheet into
 * images, then probes single pixels or compares whole images. Drawing takes its colours from the
 * default style sheet, so tests that draw fetch it first; it is shared, and a test that alters it
 * must put it back. Probed pixels are chosen by hand from the component's size, so changing a size
 * means working them out again.
 */
#include "support/GuiKitTestSupport.h"
#include "gui_kit/ColorShiftingComponent.h"
#include "gui_kit/ScreenAreas.h"

using fervor::test::renderWith;
using fervor::test::isBlank;

namespace
{
    // Paints nothing itself. It supplies bounds to the drawing functions, so any pixel in the
    // image comes from the function under test.
    struct Box : public juce::Component
    {
        Box (int w, int h) { setSize (w, h); }
    };
}

//==============================================================================
TEST (SharedDrawing, CapitaliseFirstLetter)
{
    // Only the first character may change: the inner capital and the underscore of "user_Name"
    // stay, and an empty string is returned empty.
    const std::pair<const char*, const char*> cases[] = {
        { "", "" }, { "a", "A" }, { "volume", "Volume" }, { "user_Name", "User_Name" }, { "Already", "Already" }
    };

    for (auto [in, out] : cases)
        EXPECT_EQ (capitaliseFirstLetter (in), juce::String (out)) << in;
}

TEST (SharedDrawing, SmallComponentsDrawNothing)
{
    fervor::test::defaultStyleSheet();

    // Each box is too small in one direction and ample in the other, so one short side is enough
    // to suppress the drawing.
    Box narrowInset (7, 100);
    EXPECT_TRUE (isBlank (renderWith (7, 100, [&] (juce::Graphics& g) { drawInsetBox (g, narrowInset); })));

    Box lowButton (60, 9);
    EXPECT_TRUE (isBlank (renderWith (60, 9, [&] (juce::Graphics& g) { drawButtonShape (g, lowButton, false, false, true); })));

    Box narrowGraph (19, 50);
    EXPECT_TRUE (isBlank (renderWith (19, 50, [&] (juce::Graphics& g)
    {
        // A real line, so that a blank image can't be put down to an empty curve.
        juce::Path p;
        p.addLineSegment ({ 0, 0, 10, 10 }, 1.0f);
        drawCurveGraphBackground (g, narrowGraph, p);
    })));

    Box tinyMarker (9, 40);
    EXPECT_TRUE (isBlank (renderWith (9, 40, [&] (juce::Graphics& g) { drawAccentMarker (g, tinyMarker, 0.5f, 0.5f); })));
}

TEST (SharedDrawing, TextButtonOfElevenPixelsDrawsItsBackgroundButNoText)
{
    fervor::test::defaultStyleSheet();

    // The buttons differ in nothing but their text, so equal images mean that no text was drawn.
    // The second round at 24 pixels proves that the comparison does notice text when there is room
    // for it.
    juce::TextButton withText ("WWWW"), withoutText;
    withText.setSize (60, 11);
    withoutText.setSize (60, 11);

    const auto a = fervor::test::render (withText);
    const auto b = fervor::test::render (withoutText);

    EXPECT_FALSE (isBlank (a));
    EXPECT_TRUE (fervor::test::sameImages (a, b));

    withText.setSize (60, 24);
    withoutText.setSize (60, 24);
    EXPECT_FALSE (fervor::test::sameImages (fervor::test::render (withText), fervor::test::render (withoutText)));
}

TEST (SharedDrawing, GraphBackgroundBevelIsClampedBetweenTwoAndFivePointThreeTwo)
{
    fervor::test::defaultStyleSheet();
    const juce::Colour opaque (0xff4080c0);

    // The bevel is 1/25 of the shorter side: 200 / 25 = 8, not 500 / 25 = 20. Row 1 lies within a
    // bevel of 2 and row 3 below it; row 4 lies within 5.32 and row 7 below it. Unlimited, a bevel
    // of 8 would still cover row 7.
    struct Case { int w, h; int insideBevel; int outsideBevel; };

    // 40 x 40: 40 / 25 = 1.6 is raised to 2. 500 x 200: 8 is lowered to 5.32.
    for (auto c : { Case { 40, 40, 1, 3 }, Case { 500, 200, 4, 7 } })
    {
        Box box (c.w, c.h);
        const auto image = renderWith (c.w, c.h, [&] (juce::Graphics& g) { drawGraphBackground (g, box, opaque); });

        EXPECT_GT (image.getPixelAt (c.w / 2, c.insideBevel).getAlpha(), 0) << c.w;
        EXPECT_EQ (image.getPixelAt (c.w / 2, c.outsideBevel).getAlpha(), 0) << c.w;
        // The bevel is a frame: the middle has to stay transparent.
        EXPECT_EQ (image.getPixelAt (c.w / 2, c.h / 2).getAlpha(), 0) << c.w;
    }
}

TEST (SharedDrawing, GraphBackgroundWithAnExplicitColourIgnoresThePalette)
{
    fervor::test::defaultStyleSheet();
    Box box (100, 100);
    // Shading pure green leaves red and blue at 0, so any trace of a palette colour would show up
    // in those channels.
    const juce::Colour pureGreen (0xff00ff00);

    const auto image = renderWith (100, 100, [&] (juce::Graphics& g) { drawGraphBackground (g, box, pureGreen); });
    const auto pixel = image.getPixelAt (50, 0);

    EXPECT_GT (pixel.getGreen(), 0);
    EXPECT_EQ (pixel.getRed(), 0);
    EXPECT_EQ (pixel.getBlue(), 0);
}

TEST (SharedDrawing, AccentMarkerAtTheOriginSitsInTheBottomLeftCornerInsideTheInset)
{
    auto& sheet = fervor::test::defaultStyleSheet();
    Box box (50, 40);

    const auto image = renderWith (50, 40, [&] (juce::Graphics& g) { drawAccentMarker (g, box, 0.0f, 0.0f); });
    const auto accent = sheet.findColour (Palette::accent);

    // The marker's y runs upwards while image rows run down, so (0, 0) is the bottom left. In a 40
    // pixel high image, row 37 is two above the last row, 39.
    EXPECT_GT (image.getPixelAt (2, 37).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (0, 39).getAlpha(), 0);   // clipped by the 1-pixel inset
    EXPECT_EQ (image.getPixelAt (25, 20).getAlpha(), 0);
    // Hue is compared because the marker may be blended or shaded, which changes brightness and
    // alpha far more than hue.
    EXPECT_NEAR (image.getPixelAt (2, 37).getHue(), accent.getHue(), 0.05f);
}

TEST (SharedDrawing, ComboBoxArrowsSitInASquareAtTheTopOfTheRightEnd)
{
    fervor::test::defaultStyleSheet();
    Box box (20, 100);

    const auto image = renderWith (20, 100, [&] (juce::Graphics& g) { drawComboBoxShape (g, box); });

    EXPECT_GT (image.getPixelAt (10, 8).getAlpha(), 0);    // up arrow, base at 0.45 x 20 = 9
    EXPECT_GT (image.getPixelAt (10, 12).getAlpha(), 0);   // down arrow, base at 0.55 x 20 = 11
    // The arrows are sized by the width of 20, not the height. Scaled to the height of 100, the
    // lower arrow's base would lie at 55 and this pixel could be covered.
    EXPECT_EQ (image.getPixelAt (10, 60).getAlpha(), 0);
}

TEST (SharedDrawing, RoundedPanelOnANarrowAreaDoesNotFail)
{
    // At 2 pixels wide there is next to no room for rounded corners, so surviving the call is all
    // that is asked. The larger panel below checks the fill itself.
    EXPECT_NO_THROW (renderWith (10, 10, [&] (juce::Graphics& g) { drawRoundedPanel (g, { 0, 0, 2, 8 }, juce::Colours::red); }));

    const auto image = renderWith (40, 40, [&] (juce::Graphics& g) { drawRoundedPanel (g, { 0, 0, 40, 40 }, juce::Colours::red); });
    EXPECT_GT (image.getPixelAt (20, 20).getRed(), 200);
}

TEST (SharedDrawing, CurveGraphWithAFlatCurveDrawsTheWellWithoutFailing)
{
    auto& sheet = fervor::test::defaultStyleSheet();
    Box box (80, 40);

    // Both points have y = 5, so the bounds have no height, and fitting the curve by dividing by
    // that height would fail.
    juce::Path flat;
    flat.startNewSubPath (0, 5);
    flat.lineTo (10, 5);

    const auto image = renderWith (80, 40, [&] (juce::Graphics& g) { drawCurveGraphBackground (g, box, flat); });
    // The probe is near the bottom right corner, away from the curve. Alpha is forced to 1 on both
    // sides so that colour alone is compared.
    EXPECT_EQ (image.getPixelAt (70, 35).withAlpha (1.0f), sheet.findColour (Palette::well).withAlpha (1.0f));
}

TEST (SharedDrawing, LabelNamedPasswordShowsStars)
{
    fervor::test::defaultStyleSheet();

    auto renderLabel = [] (const juce::String& name, const juce::String& text)
    {
        juce::Label label (name, text);
        label.setSize (200, 24);
        return fervor::test::render (label);
    };

    // Eleven characters become eleven stars, so the length still shows. The text "password" is the
    // exception: it is drawn as it stands even in a label with this name.
    EXPECT_TRUE (fervor::test::sameImages (renderLabel ("Password box", "abcdefghijk"), renderLabel ("plain", "***********")));
    EXPECT_TRUE (fervor::test::sameImages (renderLabel ("Password box", "password"), renderLabel ("plain", "password")));

    // A label 9 pixels wide draws nothing but still takes the editor text colour.
    juce::Label narrow ("n", "text");
    narrow.setSize (9, 20);
    EXPECT_TRUE (isBlank (fervor::test::render (narrow)));
    EXPECT_TRUE (narrow.isColourSpecified (juce::TextEditor::textColourId));
}

TEST (SharedDrawing, IsLightSchemeFollowsTheDefaultTint)
{
    auto& sheet = fervor::test::defaultStyleSheet();
    // The scheme belongs to the shared sheet, so the three values are kept here and restored at
    // the end; otherwise later tests would draw with the dark scheme set below.
    const auto seed = sheet.findColour (Palette::seed);
    const auto s = sheet.saturation, a = sheet.accentSaturation;

    // The two tints share hue and saturation and differ in brightness, 0.9 against 0.2, so
    // brightness decides the answer.
    sheet.setColourScheme (juce::Colour (0.1f, 0.5f, 0.9f, 1.0f), 0.2f, 0.0f);
    EXPECT_TRUE (isLightScheme());
    sheet.setColourScheme (juce::Colour (0.1f, 0.5f, 0.2f, 1.0f), 0.2f, 0.0f);
    EXPECT_FALSE (isLightScheme());

    sheet.setColourScheme (seed, s, a);
}

//==============================================================================
TEST (ColorShiftingComponent, WithoutAParentItKeepsItsColours)
{
    fervor::test::defaultStyleSheet();
    ColorShiftingComponent c;
    c.setSize (50, 50);
    c.updateShiftedColours();

    // With no parent there is no colour to shift from, so none is set on the component and lookups
    // still reach the style sheet.
    for (auto id : ColorShiftingComponent::shiftedColourIds)
        EXPECT_FALSE (c.isColourSpecified (id)) << id;

    EXPECT_FLOAT_EQ (c.hueShift, 0.01f);
}

TEST (ColorShiftingComponent, CentredOnItsDisplayItShiftsByTheBaseAmountAndMovingChangesIt)
{
    fervor::test::defaultStyleSheet();
    const auto area = getPrimaryUserArea();

    juce::Component parent;
    parent.setBounds (area);   // parent not on the desktop: its position counts as screen position
    ColorShiftingComponent child;
    parent.addAndMakeVisible (child);
    child.setSize (40, 40);
    // The position is relative to the parent, which fills the display area, so half its width and
    // height is the middle of the display even if the area doesn't start at 0, 0.
    child.setCentrePosition (area.getWidth() / 2, area.getHeight() / 2);

    child.updateShiftedColours();
    EXPECT_NEAR (child.hueShift, 0.02f, 1.0e-4f);

    const auto parentText = parent.findColour (Palette::text);
    EXPECT_EQ (child.findColour (Palette::text), child.shiftColour (parentText, 0.0f, 1.0f));

    // Moving to the left edge changes the horizontal distance from the display's middle, and the
    // shift grows with it. The colours follow at the next updateShiftedColours call.
    child.setTopLeftPosition (0, child.getY());
    child.updateShiftedColours();
    EXPECT_GT (child.hueShift, 0.02f + 0.05f);
}

TEST (ColorShiftingComponent, ShiftWithAmountZeroKeepsHueAndClearsSaturation)
{
    ColorShiftingComponent c;
    const juce::Colour colour (0.3f, 0.8f, 0.6f, 1.0f);
    // An amount of 0 removes the saturation, and a grey has no hue to read back. Brightness still
    // drops by 5 percent, 0.6 x 0.95 = 0.57; the tolerance of two steps covers rounding to 8 bits
    // per channel.
    const auto shifted = c.shiftColour (colour, 0.4f, 0.0f);

    EXPECT_NEAR (shifted.getSaturation(), 0.0f, 1.0e-6f);
    EXPECT_NEAR (shifted.getBrightness(), colour.getBrightness() * 0.95f, 2.0f / 255.0f);
}

TEST (ColorShiftingComponent, NestedPanelsDriftFurther)
{
    fervor::test::defaultStyleSheet();

    juce::Component root;
    root.setBounds (getPrimaryUserArea());
    ColorShiftingComponent outer, inner;
    root.addAndMakeVisible (outer);
    outer.addAndMakeVisible (inner);
    outer.setBounds (100, 100, 300, 300);
    inner.setBounds (10, 10, 100, 100);

    // The outer panel goes first because the inner one shifts the colours it finds on its parent.
    // That is how each level of nesting ends up darker than the one around it.
    outer.updateShiftedColours();
    inner.updateShiftedColours();

    const auto base = root.findColour (Palette::panel);
    EXPECT_LT (inner.findColour (Palette::panel).getBrightness(), outer.findColour (Palette::panel).getBrightness());
    EXPECT_LT (outer.findColour (Palette::panel).getBrightness(), base.getBrightness());
}

//==============================================================================
TEST (StyleSheetDrawing, TableColumnUserNameIsShownAsUserInAnyCase)
{
    auto& sheet = fervor::test::defaultStyleSheet();
    juce::TableHeaderComponent header;

    auto column = [&] (const juce::String& name)
    {
        return renderWith (120, 24, [&] (juce::Graphics& g)
        {
            sheet.drawTableHeaderColumn (g, header, name, 1, 120, 24, false, false, 0);
        });
    };

    // "USER_name" matches in any case but needs its underscore: "username" is treated as an
    // ordinary name and just gets a capital, as "price" does.
    EXPECT_TRUE (fervor::test::sameImages (column ("USER_name"), column ("User")));
    EXPECT_TRUE (fervor::test::sameImages (column ("price"), column ("Price")));
    EXPECT_FALSE (fervor::test::sameImages (column ("username"), column ("User")));
}

TEST (StyleSheetDrawing, ScrollbarWithoutThumbDrawsOnlyTheSlot)
{
    auto& sheet = fervor::test::defaultStyleSheet();
    juce::ScrollBar bar (true);
    bar.setSize (12, 100);

    auto draw = [&] (int thumbSize)
    {
        return renderWith (12, 100, [&] (juce::Graphics& g)
        {
            // The thumb starts at 20, so a size of 40 covers 20 to 60: row 40 lies on it and row
            // 90 is bare slot in both images. A size of 0 means no thumb.
            sheet.drawScrollbar (g, bar, 0, 0, 12, 100, true, 20, thumbSize, false, false);
        });
    };

    const auto withoutThumb = draw (0);
    const auto withThumb = draw (40);

    EXPECT_FALSE (isBlank (withoutThumb));
    EXPECT_GT (withThumb.getPixelAt (6, 40).getAlpha(), withoutThumb.getPixelAt (6, 40).getAlpha());
    EXPECT_EQ (withThumb.getPixelAt (6, 90), withoutThumb.getPixelAt (6, 90));
}
