/*
 * Opens a ColorShifter panel in a plain parent component and checks how it reads from and writes
 * to the StyleSheet that the parent uses. The fixture puts its own sheet on the parent before the
 * panel is added, and the panel takes its starting colour from that sheet. The tests then move
 * sliders, drag or just wait, and compare the colours of the sheet with those of the panel.
 */
#include "support/GuiKitTestSupport.h"
#include "gui_kit/ColorShifter.h"
#include "support/TestHelpers.h"

namespace
{
    /** A window-like parent with a StyleSheet of its own, so the test leaves the default alone. */
    struct ShifterTest : public ::testing::Test
    {
        void SetUp() override
        {
            parent.setLookAndFeel (&sheet);
            parent.setSize (400, 300);
        }

        void TearDown() override
        {
            // The parent deletes a panel that is still open, since open() keeps no owner for it.
            // The look and feel is detached afterwards, before the sheet is destroyed, because a
            // component must not be left pointing at a dead one.
            parent.deleteAllChildren();
            parent.setLookAndFeel (nullptr);
        }

        // The returned pointer does not own the panel, which may also delete itself. It is centred
        // at the top: 400 / 2 - 75 = 125 leaves 125 pixels on both sides of its 150.
        ColorShifter* open()
        {
            auto* shifter = new ColorShifter (sheet.findColour (Palette::tint));
            parent.addAndMakeVisible (shifter);
            shifter->setBounds (parent.getWidth() / 2 - 75, 0, 150, 150);
            return shifter;
        }

        StyleSheet sheet;
        juce::Component parent;
    };
}

TEST_F (ShifterTest, OpeningAndClosingWithoutChangesLeavesTheScheme)
{
    const auto seed = sheet.findColour (Palette::seed);
    const auto background = sheet.findColour (Palette::background);

    // A SafePointer turns null when the panel is deleted, so the wait below can watch for that
    // without touching freed memory.
    juce::Component::SafePointer<ColorShifter> shifter = open();

    // Nothing here has the keyboard focus, so the panel closes itself at its next check.
    EXPECT_TRUE (fervor::test::pumpUntil ([&] { return shifter == nullptr; }, 1000));
    EXPECT_EQ (parent.getNumChildComponents(), 0);
    EXPECT_EQ (sheet.findColour (Palette::seed), seed);
    EXPECT_EQ (sheet.findColour (Palette::background), background);
}

TEST_F (ShifterTest, SlidersOpenAtTheTintAndTheFirstChangeAppliesThem)
{
    // The scheme has to be set before open(), which passes the current tint to the panel. The
    // stored saturation of 0 lies under the lower limit, so the slider is expected at 0.05.
    sheet.setColourScheme (juce::Colour (0.55f, 0.6f, 0.3f, 1.0f), 0.0f, 0.2f);
    auto* shifter = open();

    // The tint's saturation is the stored saturation clamped to 0.05 .. 0.25.
    EXPECT_NEAR (shifter->saturationSlider.getValue(), 0.05, 0.02);
    EXPECT_NEAR (shifter->brightnessSlider.getValue(), 0.3, 0.01);
    EXPECT_FALSE (shifter->accentSlider.isVisible());

    // The accent slider is hidden but still has a value, and the first change applies it along
    // with the others. The synchronous notification runs the slider's listeners inside setValue,
    // so the sheet can be checked straight away.
    const double initialAccent = shifter->accentSlider.getValue();
    shifter->colourSlider.setValue (0.1, juce::sendNotificationSync);

    EXPECT_NEAR (sheet.accentSaturation, initialAccent, 1.0e-6);
    EXPECT_NEAR (sheet.saturation, shifter->saturationSlider.getValue(), 1.0e-6);
    EXPECT_NEAR (sheet.findColour (Palette::seed).getHue(), 0.1f, 0.01f);
    EXPECT_EQ (shifter->getLastSeed(), sheet.findColour (Palette::seed));
}

TEST_F (ShifterTest, BrightnessAcrossOneHalfSwitchesBetweenDarkAndLight)
{
    auto* shifter = open();

    shifter->brightnessSlider.setValue (0.6, juce::sendNotificationSync);
    EXPECT_TRUE (sheet.isLight());

    shifter->brightnessSlider.setValue (0.3, juce::sendNotificationSync);
    EXPECT_FALSE (sheet.isLight());
}

TEST_F (ShifterTest, DraggingOnThePanelReappliesTheValues)
{
    auto* shifter = open();
    // The sheet gets another seed after the panel has opened, so the two differ until the drag
    // writes the panel's values back.
    sheet.setColourScheme (juce::Colour (0xff336699), 0.1f, 0.0f);

    shifter->mouseDrag (fervor::test::mouseEventAt (*shifter, { 5.0f, 140.0f }));
    EXPECT_EQ (sheet.findColour (Palette::seed), shifter->getLastSeed());
}
