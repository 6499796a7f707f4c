/*
 * Feeds sine tones and silence through an FFTProcessor in blocks of 512 samples and checks what
 * FFTGraphView makes of them. The size rules and the activity fade are tested with plain numbers
 * and a made-up clock, without audio. For the curve, audio has to be processed first, then the
 * path is built or the view painted, and the path's bounds or the pixels are examined. View timers
 * are stopped, so frames advance only when a test asks for them.
 */
#include "support/ControlsTestSupport.h"
#include "support/GuiKitTestSupport.h"
#include "support/ImageChecks.h"

#include "effects/FFTProcessor.h"
#include "gui_kit/views/FFTGraphView.h"

#include <limits>

using namespace fervor::test;

namespace
{
struct ViewsSpectrum : public ::testing::Test
{
    void SetUp() override
    {
        ensureStyleSheet();
        analyser.prepareToPlay (48000.0, 512);
    }

    // The phase is a member and runs on across blocks and calls, so the tone has no jumps at block
    // borders that would spread energy over other bands.
    void feedSine (float frequency, float amplitude, int blocks)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < 512; ++i)
            {
                const auto v = amplitude * std::sin (juce::MathConstants<float>::twoPi * frequency * (float) phase++ / 48000.0f);
                buffer.setSample (0, i, v);
                buffer.setSample (1, i, v);
            }
            analyser.process (buffer, midi);
        }
    }

    FFTProcessor analyser;
    juce::int64 phase = 0;
};

TEST_F (ViewsSpectrum, BandCountAndDriftFollowTheSize)
{
    // The band count doubles just above 300 and again just above 640, so both sides of each step
    // are tested.
    EXPECT_EQ (FFTGraphView::bandsForWidth (300), 128);
    EXPECT_EQ (FFTGraphView::bandsForWidth (301), 256);
    EXPECT_EQ (FFTGraphView::bandsForWidth (640), 256);
    EXPECT_EQ (FFTGraphView::bandsForWidth (641), 512);
    EXPECT_EQ (FFTGraphView::driftForSize (299, 299), juce::Point<int> (2, 3));
    EXPECT_EQ (FFTGraphView::driftForSize (1000, 500), juce::Point<int> (5, 6));
}

TEST_F (ViewsSpectrum, ActivityFadesInWithAudioAndOutWithout)
{
    FFTGraphView view (&analyser);
    view.stopTimer();
    const juce::uint32 now = 100000;

    analyser.lastProcessTime = now;
    // Each call with recent audio adds 10 and the value stops at 100, which is why the loop makes
    // twelve calls and not ten. The view counts as active from the first call on.
    for (int i = 1; i <= 12; ++i)
    {
        view.updateActivity (now + 50);
        EXPECT_FLOAT_EQ (view.getActivity(), (float) juce::jmin (100, 10 * i));
        EXPECT_TRUE (view.isActive());
    }

    // 101 ms after the last audio the view is no longer active, yet it fades instead of vanishing:
    // each call takes off 5, half the speed of the rise.
    view.updateActivity (now + 101);
    EXPECT_FALSE (view.isActive());
    EXPECT_FLOAT_EQ (view.getActivity(), 95.0f);
    view.updateActivity (now + 150);
    EXPECT_FLOAT_EQ (view.getActivity(), 90.0f);
}

TEST_F (ViewsSpectrum, SineGivesAScaledCurveSilenceGivesNone)
{
    FFTGraphView view (&analyser);
    view.stopTimer();
    view.setSize (300, 200);

    feedSine (1000.0f, 0.5f, 20);
    EXPECT_GT (view.buildSpectrumPath(), 0.0f);
    const auto b = view.getSpectrumPath().getBounds();
    // The curve is stretched to the full width and height of the view's image, whatever the
    // amplitude.
    EXPECT_NEAR (b.getX(), 0.0f, 1.0e-3f);
    EXPECT_NEAR (b.getWidth(), (float) view.getImage().getWidth(), 1.0e-2f);
    EXPECT_NEAR (b.getHeight(), (float) view.getImage().getHeight(), 1.0e-2f);

    juce::AudioBuffer<float> silence (2, 512);
    silence.clear();
    juce::MidiBuffer midi;
    // Enough silent blocks to push the tone out of the analyser before the path is built again.
    for (int i = 0; i < 20; ++i)
        analyser.process (silence, midi);
    EXPECT_EQ (view.buildSpectrumPath(), 0.0f);
    int elements = 0;
    for (juce::Path::Iterator it (view.getSpectrumPath()); it.next();)
        ++elements;
    EXPECT_EQ (elements, 2) << "only the two moves that span the height";
}

TEST_F (ViewsSpectrum, NarrowViewPaintsNothing)
{
    FFTGraphView view (&analyser);
    view.stopTimer();
    view.setSize (49, 300);
    feedSine (500.0f, 0.5f, 10);
    // Starts out fully transparent, so any painting at a width of 49 would leave some alpha behind
    // at the sampled points.
    juce::Image target (juce::Image::ARGB, 49, 300, true);
    {
        juce::Graphics g (target);
        view.paint (g);
    }
    for (int y = 0; y < 300; y += 7)
        for (int x = 0; x < 49; x += 3)
            ASSERT_EQ (target.getPixelAt (x, y).getAlpha(), 0);
}

/** A fresh analyser and view fed a steady tone for eight frames, each painted; the last frame
    painted over the well colour. */
struct ToneFrames
{
    explicit ToneFrames (float frequency)
    {
        analyser.prepareToPlay (48000.0, 512);
        view.stopTimer();
        view.setSize (340, 200);
        juce::int64 phase = 0;
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;

        // Each frame covers 4 * 512 = 2048 samples, about 43 ms at 48 kHz. The picture is replaced
        // every time, while the view carries its own image on from frame to frame.
        for (int frame = 0; frame < 8; ++frame)
        {
            for (int b = 0; b < 4; ++b)
            {
                for (int i = 0; i < 512; ++i, ++phase)
                    for (int ch = 0; ch < 2; ++ch)
                        buffer.setSample (ch, i, 0.4f * std::sin (juce::MathConstants<float>::twoPi * frequency * (float) phase / 48000.0f));

                analyser.process (buffer, midi);
            }

            view.updateActivity (juce::Time::getMillisecondCounter());
            picture = renderWith (340, 200, [this] (juce::Graphics& g)
            {
                g.fillAll (view.findColour (10034));
                view.paint (g);
            });
        }
    }

    /** Where the newest spectrum peaks, in the view's picture: its highest point. */
    juce::Point<float> peak() const
    {
        // Y grows downwards, so the highest point has the smallest y. Only line ends are looked
        // at, because the moves that span the height are not part of the curve and would win at
        // once.
        juce::Point<float> top (0.0f, std::numeric_limits<float>::max());

        for (juce::Path::Iterator it (view.getSpectrumPath()); it.next();)
            if (it.elementType == juce::Path::Iterator::lineTo && it.y1 < top.y)
                top = { it.x1, it.y1 };

        // The newest curve drifts once before it is shown, and the picture is drawn inset by 2.
        const auto drift = FFTGraphView::driftForSize (340, 200);
        const auto& image = view.getImage();
        // The drift goes right and up, then the image is scaled to the view less 2 on each side:
        // 340 - 4 = 336 and 200 - 4 = 196.
        return { 2.0f + (top.x + (float) drift.x) * 336.0f / (float) image.getWidth(),
                 2.0f + (top.y - (float) drift.y) * 196.0f / (float) image.getHeight() };
    }

    // Must stay declared before the view, which takes its address on construction and is destroyed
    // first.
    FFTProcessor analyser;
    FFTGraphView view { &analyser };
    juce::Image picture;
};

TEST_F (ViewsSpectrum, EachToneIsDrawnWhereItsBandIs)
{
    const float tones[] = { 250.0f, 1000.0f, 4000.0f, 12000.0f };
    float previousX = 0.0f;

    for (auto frequency : tones)
    {
        // Built anew for each tone, so no trace of the previous one can remain in the picture.
        const ToneFrames frames (frequency);
        savePng (frames.picture, "fft_graph_" + juce::String ((int) frequency));
        const auto peak = frames.peak();

        // Higher tones peak further right, well apart on the band scale.
        EXPECT_GT (peak.x, previousX + 15.0f) << frequency << " Hz";
        previousX = peak.x;

        // The picture shows the curve at its peak.
        const auto well = frames.view.findColour (10034);
        // A box of 11 x 11 around the computed peak allows for rounding and line thickness. A few
        // pixels off the well colour are enough.
        const auto atPeak = juce::Rectangle<float> (11.0f, 11.0f).withCentre (peak).toNearestInt();
        EXPECT_GT (pixels::countDiffering (frames.picture, atPeak, well, 24), 3) << frequency << " Hz";
    }
}
} // namespace
