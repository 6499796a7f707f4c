/*
 * Checks two things a StyleSheet owns: the typeface set it shares with other sheets, and its table
 * of icons. The typeface tests compare the pointers held by several sheets or fetched by several
 * threads, then look at which face a font is given. The icon tests read drawables by index, change
 * the colour scheme or rebuild the table, and read them again. One test hands an icon to a
 * DrawableButton and inspects the button's own image after rendering.
 */
#include "support/GuiKitTestSupport.h"

#include <thread>

namespace
{
    // Reads only the colour of the stroke's fill. Thickness is held separately, so a colour here
    // does not mean that a stroke is drawn.
    juce::Colour strokeColour (StyleSheet& sheet, int index)     { return sheet.getIcon (index).getStrokeFill().colour; }
    juce::Colour fillColour (StyleSheet& sheet, int index)       { return sheet.getIcon (index).getFill().colour; }
}

//==============================================================================
TEST (StyleSheetTypefaces, TwoStyleSheetsShareOneInstanceAndItIsRecreatedAfterTheLast)
{
    // Weak on purpose: a shared_ptr kept here would hold the instance alive and expired() could
    // not become true.
    std::weak_ptr<StyleSheet::Typefaces> firstInstance;

    {
        auto a = std::make_unique<StyleSheet>();
        auto b = std::make_unique<StyleSheet>();
        // Two null pointers would also compare equal, so this check has to come before the
        // comparison.
        ASSERT_NE (a->typefaces, nullptr);
        EXPECT_EQ (a->typefaces, b->typefaces);
        firstInstance = a->typefaces;
    }

    // A default StyleSheet elsewhere in the run may still hold it; without one it is gone.
    if (StyleSheet::getDefault() == nullptr)
    {
        EXPECT_TRUE (firstInstance.expired());
    }

    // Built after both earlier sheets are destroyed, so it must obtain typefaces again even when
    // the first set has been freed.
    StyleSheet c;
    EXPECT_NE (c.typefaces, nullptr);
}

TEST (StyleSheetTypefaces, ConcurrentFirstUseGivesOneInstance)
{
    // Each thread writes only its own slot, so no lock is needed. The slots also keep ownership
    // until the comparison, so an instance cannot be released and built again between two threads'
    // calls.
    std::array<std::shared_ptr<StyleSheet::Typefaces>, 4> results;
    std::vector<std::thread> threads;

    for (size_t i = 0; i < results.size(); ++i)
        threads.emplace_back ([&results, i] { results[i] = StyleSheet::Typefaces::getInstance(); });

    // The slots may be read only after every join, which also makes the threads' writes visible
    // here.
    for (auto& t : threads)
        t.join();

    for (auto& r : results)
        EXPECT_EQ (r, results[0]);
}

TEST (StyleSheetTypefaces, ItalicFontsGetTheItalicFaceAndEverythingElseTheRegularOne)
{
    StyleSheet sheet;
    // Stops the test here if a face is missing, because the lines below dereference both pointers.
    ASSERT_NE (sheet.typefaces->regular, nullptr) << "the Poppins font data is not embedded";
    ASSERT_NE (sheet.typefaces->italic, nullptr);

    EXPECT_TRUE (sheet.typefaces->regular->getName().startsWith ("Poppins")) << sheet.typefaces->regular->getName();
    EXPECT_TRUE (sheet.typefaces->italic->getName().startsWith ("Poppins"));
    EXPECT_FALSE (sheet.typefaces->regular->getStyle().containsIgnoreCase ("Italic"));
    EXPECT_TRUE (sheet.typefaces->italic->getStyle().containsIgnoreCase ("Italic")) << sheet.typefaces->italic->getStyle();

    juce::Font plain (12.0f), bold (12.0f, juce::Font::bold), italic (12.0f, juce::Font::italic);
    // The family name is unrelated to the embedded fonts, so the style name alone must lead to the
    // italic face.
    juce::Font oblique ("Some Family", "Oblique", 12.0f);

    EXPECT_EQ (sheet.getTypefaceForFont (plain), sheet.typefaces->regular);
    // Bold has no face of its own here and shares the regular one.
    EXPECT_EQ (sheet.getTypefaceForFont (bold), sheet.typefaces->regular);
    EXPECT_EQ (sheet.getTypefaceForFont (italic), sheet.typefaces->italic);
    EXPECT_EQ (sheet.getTypefaceForFont (oblique), sheet.typefaces->italic);

    // The faces really lay out text.
    EXPECT_GT (sheet.typefaces->regular->getStringWidth ("Fervor"), 0.0f);
}

//==============================================================================
TEST (StyleSheetIcons, TextColouredIconsFollowTheSchemeAndFixedOnesStay)
{
    StyleSheet sheet;
    // Brightness 0.2 selects the dark scheme, so darkText below is that scheme's text colour,
    // which is itself bright. The later call with 0.8 selects the light scheme.
    sheet.setColourScheme (juce::Colour (0.6f, 0.5f, 0.2f, 1.0f), 0.5f, 0.0f);

    const auto darkText = sheet.findColour (Palette::text);
    const auto fixedBefore = std::make_pair (strokeColour (sheet, 2), strokeColour (sheet, 29));

    sheet.setColourScheme (juce::Colour (0.6f, 0.5f, 0.8f, 1.0f), 0.5f, 0.0f);
    const auto lightText = sheet.findColour (Palette::text);
    // If both schemes had the same text colour, the stroke checks below could not tell a refreshed
    // icon from a stale one.
    ASSERT_NE (darkText, lightText);

    for (int index : { 9, 20, 21, 23, 26, 28, 33, 35, 37 })
        EXPECT_EQ (strokeColour (sheet, index), lightText) << "icon " << index;

    // Icon 20 uses two palette roles, text for its stroke and background for its fill, so a scheme
    // change has to refresh both.
    EXPECT_EQ (fillColour (sheet, 20), sheet.findColour (Palette::background));
    EXPECT_EQ (strokeColour (sheet, 2), fixedBefore.first);
    EXPECT_EQ (strokeColour (sheet, 29), fixedBefore.second);
    EXPECT_EQ (strokeColour (sheet, 29), juce::Colour (0xffff0000));
}

TEST (StyleSheetIcons, OnlyTheNoiseIconChangesShapeBetweenRebuilds)
{
    StyleSheet sheet;

    // Holds copies of the paths, so the comparison does not depend on drawables that the rebuild
    // may replace.
    std::vector<juce::Path> before;
    for (int i = 0; i < StyleSheet::numIcons; ++i)
        before.push_back (sheet.getIcon (i).getPath());

    // The constructor has already filled the table, so this is a second build under an unchanged
    // colour scheme.
    sheet.buildIcons();

    for (int i = 0; i < StyleSheet::numIcons; ++i)
    {
        if (i == 69)
            EXPECT_FALSE (sheet.getIcon (i).getPath() == before[(size_t) i]) << "noise icon";
        else
            EXPECT_TRUE (sheet.getIcon (i).getPath() == before[(size_t) i]) << "icon " << i;
    }
}

TEST (StyleSheetIcons, EveryIconButTheSeventyFifthHasAShape)
{
    StyleSheet sheet;

    for (int i = 0; i < StyleSheet::numIcons; ++i)
    {
        // Index 75 is still a valid slot holding a drawable with an empty path, so loops up to
        // numIcons need no special case to read it.
        if (i == 75)
            EXPECT_TRUE (sheet.getIcon (i).getPath().isEmpty());
        else
            EXPECT_FALSE (sheet.getIcon (i).getPath().isEmpty()) << "icon " << i;
    }

    // The plus icon is invisible when drawn directly: transparent fill, no stroke.
    EXPECT_EQ (fillColour (sheet, 54).getAlpha(), 0);
    EXPECT_EQ (sheet.getIcon (54).getStrokeType().getStrokeThickness(), 0.0f);

    // Icons without colours keep the drawable defaults.
    EXPECT_EQ (sheet.getIcon (76).getStrokeType().getStrokeThickness(), 0.0f);
}

TEST (StyleSheetIcons, DrawableButtonRecolouringGivesTheImageAVisibleStroke)
{
    auto& sheet = fervor::test::defaultStyleSheet();
    juce::DrawableButton button ("plus", juce::DrawableButton::ImageFitted);
    // The button takes its own copy of the drawable, so restyling the button's image leaves icon
    // 54 in the sheet without a stroke.
    button.setImages (&sheet.getIcon (54));
    button.setSize (30, 30);

    const auto image = fervor::test::render (button);

    // getNormalImage returns the Drawable base type, and the stroke can be read only through
    // DrawableShape.
    auto* shape = dynamic_cast<juce::DrawableShape*> (button.getNormalImage());
    ASSERT_NE (shape, nullptr);
    EXPECT_FLOAT_EQ (shape->getStrokeType().getStrokeThickness(), 1.5f);
    EXPECT_FALSE (fervor::test::isBlank (image));
}
