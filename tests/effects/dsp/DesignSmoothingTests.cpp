// Smoothed pole-placing designs: cutoff, gain and order changes glide without zipper steps or
// bursts, stages that a higher order brings back start from silence, and the result does not
// depend on how the samples are split into blocks.

#include "DesignProbe.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using namespace dsp_probe;
namespace Cat = Dsp::Catalogue;

constexpr double fs = 48000.0;

struct GlideCase
{
    std::string what;
    int family, type;
    std::vector<Setting> from;
    Setting to;
    double tone;
    double smoothedLimit; // largest step while changing, over the larger steady-state step
    double abruptMinimum; // the same without a glide: shows that the test sees steps
};

/** The largest step in the 4000 samples after a change at sample 24000, over the larger of
    the largest steps in the steady states before and after. */
double stepRatioOfChange (Dsp::Filter& f, const GlideCase& c)
{
    apply (f, { { Dsp::idSampleRate, fs } });
    apply (f, c.from);
    f.reset();

    Channels channels (2, makeSine (c.tone, fs, 48000));
    process (f, channels, 512, 0, 24000);
    apply (f, { c.to });
    process (f, channels, 512, 24000);

    const auto& out = channels[0];
    const double steady = std::max (largestStep (out, 20000, 4000), largestStep (out, 44000, 4000));
    return largestStep (out, 24000, 4000) / steady;
}

TEST (PoleDesignSmoothing, FrequencyChangesGlideWithoutZipperSteps)
{
    // Each tone stays in the pass band while the design's frequency moves a long way.
    using Dsp::idFrequency, Dsp::idOrder, Dsp::idRippleDb, Dsp::idStopDb;
    const std::vector<GlideCase> cases {
        { "Butterworth low pass opening", Cat::butterworth, Cat::lowPass, { { idFrequency, 300.0 }, { idOrder, 4.0 } }, { idFrequency, 6000.0 }, 250.0, 1.25, 2.0 },
        { "Chebyshev I low pass opening", Cat::chebyshevI, Cat::lowPass, { { idFrequency, 600.0 }, { idOrder, 4.0 }, { idRippleDb, 1.0 } }, { idFrequency, 8000.0 }, 500.0, 1.25, 2.0 },
        { "Chebyshev II high pass opening", Cat::chebyshevII, Cat::highPass, { { idFrequency, 8000.0 }, { idOrder, 4.0 }, { idStopDb, 40.0 } }, { idFrequency, 200.0 }, 15000.0, 1.25, 2.0 },
        { "Elliptic low pass opening", Cat::elliptic, Cat::lowPass, { { idFrequency, 500.0 }, { idOrder, 4.0 }, { idRippleDb, 0.5 } }, { idFrequency, 8000.0 }, 300.0, 1.25, 2.0 },
        { "Bessel low pass opening", Cat::bessel, Cat::lowPass, { { idFrequency, 300.0 }, { idOrder, 6.0 } }, { idFrequency, 6000.0 }, 250.0, 1.25, 2.0 },
        { "Legendre high pass opening", Cat::legendre, Cat::highPass, { { idFrequency, 4000.0 }, { idOrder, 4.0 } }, { idFrequency, 100.0 }, 4500.0, 1.25, 2.0 },
    };

    for (const auto& c : cases)
    {
        auto smoothed = Cat::createAudioDesign (c.family, c.type);
        auto abrupt = Cat::createAudioDesign (c.family, c.type, 0);
        EXPECT_LE (stepRatioOfChange (*smoothed, c), c.smoothedLimit) << c.what;
        EXPECT_GE (stepRatioOfChange (*abrupt, c), c.abruptMinimum) << c.what;
    }
}

TEST (PoleDesignSmoothing, GainGlidesEvenlyInDecibelsOverTheTransition)
{
    auto f = Cat::createAudioDesign (Cat::butterworth, Cat::lowShelf, 1024);
    apply (*f, { { Dsp::idSampleRate, fs }, { Dsp::idFrequency, 4000.0 }, { Dsp::idOrder, 4.0 }, { Dsp::idGain, 0.0 } });
    f->reset();

    // 93.75 Hz: 512 samples are exactly one cycle, so each cycle's level is its gain.
    Channels channels (2, makeSine (93.75, fs, 8192));
    process (*f, channels, 64, 0, 2048);
    apply (*f, { { Dsp::idGain, 12.0 } });
    process (*f, channels, 64, 2048);

    auto levelDbAt = [&] (int start) { return toDb (rms (channels[0], start, 512) / rms (channels[0], 0, 512)); };
    EXPECT_NEAR (levelDbAt (1024), 0.0, 0.01);
    EXPECT_NEAR (levelDbAt (2048 + 1024 + 512), 12.0, 0.01);

    // Half way (the cycle around sample 512 of the glide) the shelf stands near 6 dB.
    EXPECT_NEAR (levelDbAt (2048 + 256), 6.0, 0.5);
}

TEST (PoleDesignSmoothing, StagesThatComeBackWithAHigherOrderStartFromSilence)
{
    // A loud tone through an 8th order, then silence through 2nd order for long enough that the
    // running stage has decayed, then the order goes back to 8: silence must stay silence. Stages
    // that resumed the history they had when the order dropped would ring out of nothing.
    auto f = Cat::createAudioDesign (Cat::butterworth, Cat::lowPass, 256);
    apply (*f, { { Dsp::idSampleRate, fs }, { Dsp::idFrequency, 2000.0 }, { Dsp::idOrder, 8.0 } });
    f->reset();

    Channels channels (2, makeSine (1500.0, fs, 4800, 0.9));

    for (auto& ch : channels)
        ch.resize (48000 * 2, 0.0f);

    process (*f, channels, 480, 0, 4800);
    apply (*f, { { Dsp::idOrder, 2.0 } });
    process (*f, channels, 480, 4800, 48000);
    apply (*f, { { Dsp::idOrder, 8.0 } });
    process (*f, channels, 480, 48000);

    for (size_t i = 48000; i < channels[0].size(); ++i)
        ASSERT_EQ (channels[0][i], 0.0f) << "sample " << i;
}

TEST (PoleDesignSmoothing, OrderChangesWhilePlayingCauseNoBurst)
{
    auto f = Cat::createAudioDesign (Cat::chebyshevI, Cat::lowPass);
    apply (*f, { { Dsp::idSampleRate, fs }, { Dsp::idFrequency, 3000.0 }, { Dsp::idOrder, 2.0 }, { Dsp::idRippleDb, 0.5 } });
    f->reset();

    Channels channels (2, makeSine (200.0, fs, 48000, 0.5));
    process (*f, channels, 256, 0, 12000);
    apply (*f, { { Dsp::idOrder, 12.0 } });
    process (*f, channels, 256, 12000, 24000);
    apply (*f, { { Dsp::idOrder, 3.0 } });
    process (*f, channels, 256, 24000);

    // The 200 Hz tone lies deep in the pass band of every order: its level barely moves.
    double peak = 0.0;

    for (auto v : channels[0])
        peak = std::max (peak, (double) std::abs (v));

    EXPECT_LT (peak, 0.5 * 1.2);
    EXPECT_GT (rms (channels[0], 40000, 4800), 0.5 / std::sqrt (2.0) * 0.85);
}

TEST (PoleDesignSmoothing, BlockSizesGiveTheResultOfOneBigBlock)
{
    constexpr int half = 15360;
    const auto input = makeNoise (2 * half + 777);

    auto run = [&] (int blockSize)
    {
        auto f = Cat::createAudioDesign (Cat::elliptic, Cat::bandPass);
        apply (*f, { { Dsp::idSampleRate, fs }, { Dsp::idFrequency, 800.0 }, { Dsp::idOrder, 5.0 }, { Dsp::idBandwidthHz, 400.0 } });
        f->reset();
        apply (*f, { { Dsp::idFrequency, 5000.0 }, { Dsp::idOrder, 3.0 } });

        Channels channels { input, makeNoise ((int) input.size(), 99) };
        process (*f, channels, blockSize, 0, half);
        apply (*f, { { Dsp::idFrequency, 300.0 }, { Dsp::idBandwidthHz, 2000.0 }, { Dsp::idRippleDb, 2.0 } });
        process (*f, channels, blockSize, half);
        return channels;
    };

    const auto reference = run (2 * half + 777);

    for (int blockSize : { 1, 64, 480, 512 })
        EXPECT_EQ (run (blockSize), reference) << "block size " << blockSize;
}

} // namespace
