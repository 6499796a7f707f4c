/*
 * Checks the three-row meter that shows and edits a multiband compressor. Synthetic mouse events
 * go into the meter and the tests read the band's threshold parameter from the processor; in the
 * other direction, parameters and levels are set on the processor and the painted pixels are
 * compared. The row under the mouse selects the band and the horizontal position gives the value,
 * so the coordinates in these tests carry the meaning.
 */
#include "support/ControlsTestSupport.h"

#include "effects/MBandCompressorProcessor.h"
#include "gui_kit/views/BandedAudioLevelIndicators.h"

using namespace fervor::test;

namespace
{
struct ViewsBandedMeter : public ::testing::Test
{
    void SetUp() override
    {
        ensureStyleSheet();
        meter.setBounds (0, 0, 200, 120);   // rows of 40 pixels: Hi, Mid, Lo from the top
    }

    MidiParam& threshold (int band)
    {
        // Returns the processor's own parameter, so the tests see what the meter wrote and can
        // change what it will draw.
        return *processor.getBandCompressor (band).getParam (CompressorProcessor::thresholdParam);
    }

    juce::Image render()
    {
        // Cleared to transparent first, so two renderings differ only where the meter painted
        // differently.
        juce::Image image (juce::Image::ARGB, meter.getWidth(), meter.getHeight(), true);
        juce::Graphics g (image);
        meter.paint (g);
        return image;
    }

    // Must be declared before the meter, which is given its address: members are built in this
    // order and destroyed in reverse.
    MBandCompressorProcessor processor;
    BandedAudioLevelIndicators meter { &processor };
};
} // namespace

TEST_F (ViewsBandedMeter, DraggingInARowSetsThatBandsThresholdInsideAGesture)
{
    using B = MBandCompressorProcessor;
    // y = 100 lies in the bottom row, 80 to 120, and x = 100 of 200 is 0.5, which is -24 on the
    // scale from -48 to 0 dB. No mouseDown comes first, so the drag itself has to open the
    // gesture.
    meter.mouseDrag (makeMouseEvent (meter, { 100.0f, 100.0f }));
    EXPECT_FLOAT_EQ (threshold (B::lo).getNormalisedValue(), 0.5f);
    EXPECT_NEAR (threshold (B::lo).getPlainValue(), -24.0f, 1.0e-3f);
    EXPECT_TRUE (threshold (B::lo).isInGesture());

    // Moving into the top row hands the gesture on to the Hi band.
    meter.mouseDrag (makeMouseEvent (meter, { 50.0f, 10.0f }));
    // The old band's gesture must end when the new one begins, or it would stay open after the
    // mouse is released.
    EXPECT_FALSE (threshold (B::lo).isInGesture());
    EXPECT_TRUE (threshold (B::hi).isInGesture());
    EXPECT_FLOAT_EQ (threshold (B::hi).getNormalisedValue(), 0.25f);
    EXPECT_FLOAT_EQ (threshold (B::lo).getNormalisedValue(), 0.5f);

    meter.mouseUp (makeMouseEvent (meter, { 50.0f, 10.0f }));
    EXPECT_FALSE (threshold (B::hi).isInGesture());

    // Outside the rows nothing moves: above the component by more than a row, or below it.
    const auto before = threshold (B::mid).getPlainValue();
    // -50 is more than one 40-pixel row above the top and 125 is below the height of 120. At x =
    // 150 a band chosen by mistake would be set to 0.75, which the checks would notice.
    for (auto y : { -50.0f, 125.0f })
    {
        meter.mouseDrag (makeMouseEvent (meter, { 150.0f, y }));
        EXPECT_FLOAT_EQ (threshold (B::hi).getNormalisedValue(), 0.25f);
        EXPECT_FLOAT_EQ (threshold (B::mid).getPlainValue(), before);
        EXPECT_FLOAT_EQ (threshold (B::lo).getNormalisedValue(), 0.5f);
    }
    meter.mouseUp (makeMouseEvent (meter, { 150.0f, 125.0f }));
}

TEST_F (ViewsBandedMeter, BarsPlaceThresholdAndRatioByTheirNormalisedValues)
{
    using B = MBandCompressorProcessor;
    threshold (B::lo).setPlainValue (-12.0f);   // three quarters of -48..0 dB
    EXPECT_FLOAT_EQ (meter.getThresholdFraction (B::lo), 0.75f);
    processor.getBandCompressor (B::mid).getParam (CompressorProcessor::ratioParam)->setNormalisedValue (0.25f, false, 0.0);
    EXPECT_FLOAT_EQ (meter.getRatioFraction (B::mid), 0.25f);

    const auto high = render();
    // 12 dB above the bottom of a 48 dB range gives 0.25, which moves the start of the bar from x
    // = 150 to about x = 50.
    threshold (B::lo).setPlainValue (-36.0f);
    EXPECT_FLOAT_EQ (meter.getThresholdFraction (B::lo), 0.25f);
    const auto low = render();

    // Half way along the Lo row the bar is there only for the lower threshold; the Hi row is the same.
    EXPECT_NE (high.getPixelAt (100, 90), low.getPixelAt (100, 90));
    // The Hi band was not touched, so its row shows that the change stays within one band.
    EXPECT_EQ (high.getPixelAt (100, 10), low.getPixelAt (100, 10));
}

TEST_F (ViewsBandedMeter, LevelLinesSpanMinus40To0Decibels)
{
    using B = MBandCompressorProcessor;
    // The level is written straight into the compressor, so no audio has to be processed.
    auto& lo = processor.getBandCompressor (B::lo);

    lo.meanInputLevel = 0.01f;   // -40 dB: the line ends at x = 10
    const auto quiet = render();
    lo.meanInputLevel = 1.0f;    // 0 dB: it reaches x = w - 10
    const auto loud = render();

    // x = 150 lies between the two line ends, about x = 10 and x = 190, so only the loud line
    // passes through it. y = 100 is the middle of the Lo row.
    EXPECT_NE (quiet.getPixelAt (150, 100), loud.getPixelAt (150, 100));
    EXPECT_GT (loud.getPixelAt (185, 100).getRed(), loud.getPixelAt (185, 100).getGreen()) << "a full level turns red";
    EXPECT_EQ (quiet.getPixelAt (150, 20), loud.getPixelAt (150, 20)) << "the Hi line does not move";
}

TEST_F (ViewsBandedMeter, Snapshot)
{
    using B = MBandCompressorProcessor;
    threshold (B::lo).setPlainValue (-30.0f);
    threshold (B::mid).setPlainValue (-18.0f);
    threshold (B::hi).setPlainValue (-6.0f);
    processor.getBandCompressor (B::hi).getParam (CompressorProcessor::ratioParam)->setNormalisedValue (0.9f, false, 0.0);
    // In decibels the three levels are about -2, -20 and -30.5, so the lines have clearly
    // different lengths in the picture.
    processor.getBandCompressor (B::lo).meanInputLevel = 0.8f;
    processor.getBandCompressor (B::mid).meanInputLevel = 0.1f;
    processor.getBandCompressor (B::hi).meanInputLevel = 0.03f;

    BandedAudioLevelIndicators shown (&processor);
    TestPanel panel (shown, 400, 120);
    const auto image = saveSnapshot (panel, "banded_meter");
    // These are pixels of the saved image, not component units: y = 220 would lie outside a view
    // 120 high.
    EXPECT_NE (image.getPixelAt (40, 220), image.getPixelAt (40, 40));
}
