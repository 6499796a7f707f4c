/*
 * Checks how a StyleSheet turns one seed colour and two saturation values into palette roles, and
 * how those roles fill the framework's colour ids. Each test calls setColourScheme, or relies on
 * the constructor, and then reads results with findColour. Expected values are either worked out
 * from the seed's brightness or recomputed from other roles with the same Colour operations. Since
 * colours are stored with 8 bits per channel, values read back as hue, saturation or brightness
 * are compared with a tolerance, while whole colours are compared exactly.
 */
#include "support/GuiKitTestSupport.h"

#include <juce_audio_utils/juce_audio_utils.h>

using juce::Colour;

namespace
{
    // Hue and saturation stay fixed, so brightness and alpha are the only inputs that vary between
    // seeds. The result is already rounded to 8-bit channels: 0.75 reads back as about 0.749.
    Colour seedWithBrightness (float brightness, juce::uint8 alpha = 0xff)
    {
        return Colour (0.6f, 0.5f, brightness, alpha);
    }

    // About 0.0098. It suits brightness and the saturation of fairly bright colours; very dark
    // colours read back in coarser steps and need a wider margin.
    constexpr float colourTolerance = 2.5f / 255.0f;   // one 8-bit step plus rounding
}

//==============================================================================
struct SchemeCase
{
    float seedBrightness;
    // The value expected from isLight(). A light scheme belongs to a bright seed and therefore has
    // dark text.
    bool light;
};

// Adds no state of its own; it only gives the parameterised test access to a SchemeCase.
class StyleSheetScheme : public ::testing::TestWithParam<SchemeCase> {};

TEST_P (StyleSheetScheme, SeedBrightnessDecidesLightOrDarkText)
{
    const auto param = GetParam();
    StyleSheet sheet;
    // The scheme is decided from this rounded colour rather than from the float in the case, which
    // matters close to 0.5.
    const auto seed = seedWithBrightness (param.seedBrightness);
    sheet.setColourScheme (seed, 0.5f, 0.0f);

    EXPECT_EQ (sheet.isLight(), param.light) << "seed brightness read back " << seed.getBrightness();

    const auto text = sheet.findColour (Palette::text);

    // The limits are one-sided: text may be at most 0.04 bright in a light scheme and must be at
    // least 0.8 bright in a dark one, each widened by the tolerance.
    if (param.light)
        EXPECT_LE (text.getBrightness(), 0.04f + colourTolerance);
    else
        EXPECT_GE (text.getBrightness(), 0.8f - colourTolerance);

    // The seed is stored as given, whatever it is.
    EXPECT_EQ (sheet.findColour (Palette::seed), seed);
}

// 0.5 is stored as 128/255 (>= 0.5, light); 0.4999 as 127/255 (dark).
INSTANTIATE_TEST_SUITE_P (Seeds, StyleSheetScheme,
                          ::testing::Values (SchemeCase { 0.0f, false }, SchemeCase { 0.1f, false },
                                             SchemeCase { 0.4999f, false }, SchemeCase { 0.5f, true },
                                             SchemeCase { 0.7f, true }, SchemeCase { 1.0f, true }));

//==============================================================================
TEST (StyleSheetPalette, DerivedIdsFollowTheSeed)
{
    StyleSheet sheet;

    // saturation is the second argument of setColourScheme and expectedTint is the saturation the
    // tint role should have. The cases lie below, inside and above the range 0.05 to 0.25: 0 is
    // raised to 0.05, 0.15 passes unchanged and 1 is lowered to 0.25.
    struct Case { float saturation; float expectedTint; };

    for (auto c : { Case { 0.0f, 0.05f }, Case { 0.15f, 0.15f }, Case { 1.0f, 0.25f } })
    {
        // The seed's own saturation of 0.8 matches none of the expected tints, so the tint must
        // take its saturation from the argument. Its brightness of 0.3 is the H of the formulas
        // below, which makes the term 0.25 - 0.2 H equal to 0.19.
        const auto seed = Colour (0.3f, 0.8f, 0.3f, 1.0f);
        sheet.setColourScheme (seed, c.saturation, 0.0f);

        const auto tint = sheet.findColour (Palette::tint);
        EXPECT_NEAR (tint.getSaturation(), c.expectedTint, colourTolerance) << c.saturation;

        // L = min (0.25 - 0.2 H, F): the background is never more saturated than the tint.
        EXPECT_LE (sheet.findColour (Palette::background).getSaturation(), tint.getSaturation() + colourTolerance);

        // Panel and control brightness are H + 0.1 and H + 0.3.
        EXPECT_NEAR (sheet.findColour (Palette::panel).getBrightness(), 0.4f, colourTolerance);
        EXPECT_NEAR (sheet.findColour (Palette::control).getBrightness(), 0.6f, colourTolerance);
    }

    // Roles that derive from other roles.
    const auto text = sheet.findColour (Palette::text);
    // The sheet still holds the loop's last scheme, with saturation 1. withAlpha replaces the
    // alpha instead of scaling it, so the result is exactly 0xcc, or 80 percent.
    EXPECT_EQ (sheet.findColour (Palette::translucentText), text.withAlpha ((juce::uint8) 0xcc));
    EXPECT_NEAR (sheet.findColour (Palette::dimmedText).getBrightness(), 0.75f, colourTolerance);
    // Recomputed from the stored panel colour with the same operation, so rounding is identical
    // and no tolerance is needed.
    EXPECT_EQ (sheet.findColour (Palette::panelShadow), sheet.findColour (Palette::panel).darker (0.4f));
    // The weight is the share of the accent: 0.5 gives an even mix here, while 0.75 in the next
    // role leaves only a quarter of the text colour.
    EXPECT_EQ (sheet.findColour (Palette::halfAccentText), text.interpolatedWith (sheet.findColour (Palette::accent), 0.5f));
    EXPECT_EQ (sheet.findColour (Palette::accentText), text.interpolatedWith (sheet.findColour (Palette::accent), 0.75f));

    // Fixed colours.
    const std::pair<int, juce::uint32> fixed[] = {
        { Palette::red, 0xffff0000 }, { Palette::green, 0xff008000 }, { Palette::blue, 0xff0000ff },
        { Palette::grey, 0xff808080 }, { Palette::yellow, 0xffffff00 }, { Palette::lightBlue, 0xffadd8e6 },
        { Palette::orangeRed, 0xffff4500 }, { Palette::white, 0xffffffff }
    };

    for (auto [id, argb] : fixed)
        EXPECT_EQ (sheet.findColour (id).getARGB(), argb) << id;

    // Ids that are never set answer like any missing id: opaque black.
    for (int id : { 10003, 10004, 10011, 10016, 10018, 10019 })
    {
        // findColour alone cannot tell an unset id from one set to black, so both the missing
        // entry and the fallback value are checked.
        EXPECT_FALSE (sheet.isColourSpecified (id)) << id;
        EXPECT_EQ (sheet.findColour (id).getARGB(), 0xff000000u) << id;
    }
}

TEST (StyleSheetPalette, BrightnessIsClampedForDerivedColoursOnly)
{
    // Two sheets keep both schemes readable at once, so their derived colours and seeds can be
    // compared directly.
    StyleSheet a, b;
    a.setColourScheme (seedWithBrightness (0.75f), 1.0f, 0.0f);
    b.setColourScheme (seedWithBrightness (0.95f), 1.0f, 0.0f);

    // Both count as 0.7: panel brightness 0.8 for both.
    EXPECT_NEAR (a.findColour (Palette::panel).getBrightness(), 0.8f, colourTolerance);
    EXPECT_NEAR (b.findColour (Palette::panel).getBrightness(), 0.8f, colourTolerance);
    // Shows that the limit applies while deriving and not to the stored seed; saving the limited
    // colour would make these two equal.
    EXPECT_NE (a.findColour (Palette::seed), b.findColour (Palette::seed));
}

TEST (StyleSheetPalette, BlackSeedGivesTheDarkScheme)
{
    StyleSheet sheet;
    // Black has no hue and reads back as hue 0, and that value must carry through to the derived
    // colours even at full saturation.
    sheet.setColourScheme (Colour (0xff000000), 1.0f, 0.0f);

    EXPECT_FALSE (sheet.isLight());
    // Compared exactly because hue 0 means equal green and blue channels, which read back as
    // exactly 0.
    EXPECT_EQ (sheet.findColour (Palette::background).getHue(), 0.0f);
    EXPECT_EQ (sheet.findColour (Palette::panel).getHue(), 0.0f);
    EXPECT_NEAR (sheet.findColour (Palette::panel).getBrightness(), 0.2f, colourTolerance);   // H = 0.1
    EXPECT_NEAR (sheet.findColour (Palette::text).getBrightness(), 0.8f, colourTolerance);
}

TEST (StyleSheetPalette, SeedAlphaIsKeptThroughHsbStepsAndBlendedByMixes)
{
    StyleSheet sheet;
    // The seed is half transparent, so a step that forced opaque colours would show up in the
    // roles below.
    sheet.setColourScheme (seedWithBrightness (0.3f, 0x80), 0.5f, 0.0f);

    for (int id : { (int) Palette::background, (int) Palette::panel, (int) Palette::control,
                    (int) Palette::outline, (int) Palette::text, (int) Palette::tint })
        EXPECT_EQ (sheet.findColour (id).getAlpha(), 0x80) << id;

    // The accent is mixed halfway with opaque gold, so its alpha lies between.
    const auto accentAlpha = sheet.findColour (Palette::accent).getAlpha();
    // Halfway between 128 and 255 is about 191. Only the open range is required, so rounding
    // inside the mix does not matter.
    EXPECT_GT (accentAlpha, 0x80);
    EXPECT_LT (accentAlpha, 0xff);
}

TEST (StyleSheetPalette, ConstructionUsesTheSkyBlueSeedAtBrightnessPointOne)
{
    // No scheme is set here, so everything read below comes from the constructor.
    StyleSheet sheet;
    const auto seed = sheet.findColour (Palette::seed);
    const Colour skyBlue (0xff87ceeb);

    // Sky blue itself has a brightness of about 0.92, so the constructor keeps its hue but
    // replaces its brightness.
    EXPECT_NEAR (seed.getBrightness(), 0.1f, colourTolerance);
    // The channels of so dark a seed span only about 11 steps, so one step moves the hue by about
    // 1/66, or 0.015. The margin of 0.02 allows for that.
    EXPECT_NEAR (seed.getHue(), skyBlue.getHue(), 0.02f);
    EXPECT_FLOAT_EQ (sheet.saturation, 1.0f);
    EXPECT_FLOAT_EQ (sheet.accentSaturation, 0.0f);
    // At brightness 0.1 the largest 8-bit channel is about 26, so saturation reads back in steps of 1/26.
    EXPECT_NEAR (sheet.findColour (Palette::tint).getSaturation(), 0.25f, 1.0f / 26.0f);
}

//==============================================================================
TEST (StyleSheetStandardColours, FrameworkIdsComeFromThePalette)
{
    StyleSheet sheet;

    // The same sheet goes through a dark and then a light scheme, so an id written only once would
    // keep its old colour and fail in the second pass.
    for (auto seed : { seedWithBrightness (0.2f), seedWithBrightness (0.8f) })
    {
        // The third argument is non-zero here, unlike in the palette tests above, so the framework
        // ids are also checked with that input in play.
        sheet.setColourScheme (seed, 0.4f, 0.1f);

        // The roles are read after the scheme is set and serve as the expected values. This makes
        // the table a check of which role each id takes, not of how the role was computed.
        const auto background = sheet.findColour (Palette::background), panel = sheet.findColour (Palette::panel),
                   control = sheet.findColour (Palette::control), outline = sheet.findColour (Palette::outline),
                   accent = sheet.findColour (Palette::accent), text = sheet.findColour (Palette::text),
                   well = sheet.findColour (Palette::well);
        // Alpha is zero as well, so ids mapped to it draw nothing.
        const Colour transparent (0x00000000);

        // Built inside the loop because its values depend on the current scheme. Several entries
        // differ from a role only in alpha or brightness; the two button ids, for example, share
        // the control colour with alpha 0x54 and 0xa8.
        const std::pair<int, Colour> expected[] = {
            { juce::ResizableWindow::backgroundColourId, control },
            { juce::AlertWindow::backgroundColourId, background },
            { juce::TextEditor::backgroundColourId, background },
            { juce::TextEditor::highlightColourId, text.withAlpha ((juce::uint8) 0x66) },
            { juce::TextEditor::focusedOutlineColourId, outline },
            { juce::ListBox::backgroundColourId, well },
            { juce::TreeView::oddItemsColourId, panel.withRotatedHue (0.02f) },
            { juce::TreeView::evenItemsColourId, panel.withRotatedHue (-0.02f) },
            { juce::ScrollBar::thumbColourId, control },
            { juce::ScrollBar::trackColourId, transparent },
            { juce::ComboBox::textColourId, text.withBrightness (0.8f) },
            { juce::ComboBox::backgroundColourId, well },
            { juce::TabbedButtonBar::frontOutlineColourId, panel.withMultipliedBrightness (1.3f) },
            { juce::TabbedButtonBar::frontTextColourId, accent },
            { juce::Label::outlineColourId, transparent },
            { juce::PopupMenu::backgroundColourId, transparent },
            { juce::PopupMenu::highlightedBackgroundColourId, outline.withAlpha ((juce::uint8) 0x80) },
            { juce::PopupMenu::headerTextColourId, text.brighter (0.4f) },
            { juce::Slider::textBoxTextColourId, text.darker (0.4f).withAlpha ((juce::uint8) 0xd9) },
            { juce::TextButton::buttonColourId, control.withAlpha ((juce::uint8) 0x54) },
            { juce::TextButton::buttonOnColourId, control.withAlpha ((juce::uint8) 0xa8) },
            { juce::MidiKeyboardComponent::whiteNoteColourId, control.withBrightness (0.75f) },
            { juce::MidiKeyboardComponent::keyDownOverlayColourId, accent },
            { juce::TooltipWindow::outlineColourId, text },
            { juce::HyperlinkButton::textColourId, sheet.findColour (Palette::link) },
        };

        // The strings include alpha and print as hexadecimal, so a failure shows both full colours
        // beside the id.
        for (auto& [id, colour] : expected)
            EXPECT_EQ (sheet.findColour (id).toString(), colour.toString()) << juce::String::toHexString (id);
    }

    // An id outside the table keeps the base look and feel's value.
    juce::LookAndFeel_V4 base;
    EXPECT_EQ (sheet.findColour (juce::Slider::backgroundColourId), base.findColour (juce::Slider::backgroundColourId));
}
