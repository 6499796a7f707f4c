/*
 * Pins down the arithmetic behind the meters with fixed numbers: a linear gain mapped to a
 * fraction of the bar, a falling peak and a smoothed CPU load. The functions get the previous
 * value as an argument, so the caller keeps the state and feeds each result back in.
 */
#include "gui_kit/views/MeterMath.h"

#include <gtest/gtest.h>

TEST (ViewsMeterMath, LevelMapsOntoDecibelScale)
{
    EXPECT_FLOAT_EQ (MeterMath::levelToFraction (0.0f, -80.0f, 0.0f), 0.0f);   // -100 dB is below the floor
    EXPECT_FLOAT_EQ (MeterMath::levelToFraction (1.0f, -80.0f, 0.0f), 1.0f);   // 0 dB fills the bar
    EXPECT_NEAR (MeterMath::levelToFraction (1.0f, -80.0f, 6.0f), 80.0f / 86.0f, 1.0e-6f);
    // A gain of 0.1 is -20 dB, which lies 60 dB above the floor of an 80 dB scale, hence 0.75.
    EXPECT_NEAR (MeterMath::levelToFraction (0.1f, -80.0f, 0.0f), 60.0f / 80.0f, 1.0e-5f);
    EXPECT_FLOAT_EQ (MeterMath::levelToFraction (4.0f, -80.0f, 0.0f), 1.0f);   // clamped
    EXPECT_FLOAT_EQ (MeterMath::levelToFraction (-1.0f, -80.0f, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ (MeterMath::levelToFraction (std::nanf (""), -80.0f, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ (MeterMath::levelToFraction (0.5f, -6.0f, -6.0f), 0.0f);   // empty scale
}

TEST (ViewsMeterMath, PeakJumpsUpAndFallsByTenPercent)
{
    float peak = 0.0f;
    peak = MeterMath::nextPeak (peak, 1.0f);
    EXPECT_FLOAT_EQ (peak, 1.0f);

    const float expected[] = { 0.9f, 0.81f, 0.729f, 0.6561f };
    for (auto e : expected)
    {
        peak = MeterMath::nextPeak (peak, 0.0f);
        EXPECT_NEAR (peak, e, 1.0e-6f);
    }

    EXPECT_FLOAT_EQ (MeterMath::nextPeak (0.5f, 0.7f), 0.7f);
}

TEST (ViewsMeterMath, CpuLoadJumpsUpAndDecays)
{
    float shown = MeterMath::nextSmoothedLoad (0.2f, 0.2f);
    shown = MeterMath::nextSmoothedLoad (shown, 0.8f);
    EXPECT_EQ ((int) (shown * 100.0f), 80);
    // The figures fit a fall of 5 percent a step, cut to whole percents: 0.8, 0.76, 0.722.
    shown = MeterMath::nextSmoothedLoad (shown, 0.0f);
    EXPECT_EQ ((int) (shown * 100.0f), 76);
    shown = MeterMath::nextSmoothedLoad (shown, 0.0f);
    EXPECT_EQ ((int) (shown * 100.0f), 72);
    EXPECT_FLOAT_EQ (MeterMath::nextSmoothedLoad (0.0f, 3.0f), 1.0f);  // loads above 1 are capped
}
