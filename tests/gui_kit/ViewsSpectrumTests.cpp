#include "support/ControlsTestSupport.h"

#include "effects/FFTProcessor.h"
#include "gui_kit/views/FFTGraphView.h"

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
    for (int i = 1; i <= 12; ++i)
    {
        view.updateActivity (now + 50);
        EXPECT_FLOAT_EQ (view.getActivity(), (float) juce::jmin (100, 10 * i));
        EXPECT_TRUE (view.isActive());
    }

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
    EXPECT_NEAR (b.getX(), 0.0f, 1.0e-3f);
    EXPECT_NEAR (b.getWidth(), (float) view.getImage().getWidth(), 1.0e-2f);
    EXPECT_NEAR (b.getHeight(), (float) view.getImage().getHeight(), 1.0e-2f);

    juce::AudioBuffer<float> silence (2, 512);
    silence.clear();
    juce::MidiBuffer midi;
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
    juce::Image target (juce::Image::ARGB, 49, 300, true);
    {
        juce::Graphics g (target);
        view.paint (g);
    }
    for (int y = 0; y < 300; y += 7)
        for (int x = 0; x < 49; x += 3)
            ASSERT_EQ (target.getPixelAt (x, y).getAlpha(), 0);
}

TEST_F (ViewsSpectrum, Snapshot)
{
    FFTGraphView view (&analyser);
    view.stopTimer();
    juce::Component backdrop;
    backdrop.setSize (340, 200);
    backdrop.addAndMakeVisible (view);
    view.setBounds (0, 0, 340, 200);

    for (int frame = 0; frame < 12; ++frame)
    {
        feedSine (200.0f + 150.0f * (float) frame, 0.4f, 4);
        feedSine (3000.0f, 0.1f, 2);
        view.updateActivity (juce::Time::getMillisecondCounter());
        juce::Image scratch (juce::Image::ARGB, 340, 200, true);
        juce::Graphics g (scratch);
        view.paint (g);
    }

    juce::Image out (juce::Image::ARGB, 340, 200, true);
    {
        juce::Graphics g (out);
        g.fillAll (view.findColour (10034));
        view.paint (g);
    }
    fervor::test::savePng (out, "fft_graph");
}
} // namespace
