#include <gtest/gtest.h>
#include "effects/dsp/VarispeedResampler.h"
#include "DspTestSignals.h"

#include <functional>

using namespace dsptest;

namespace
{
constexpr double sampleRate = 48000.0;

juce::Array<float> constantSpeed (int count, float speed)
{
    juce::Array<float> increments;
    increments.insertMultiple (0, speed, count);
    return increments;
}

/** Amplitude of one frequency (cycles per sample) in a stretch of a channel, Hann-windowed. */
double amplitudeAt (const juce::AudioBuffer<float>& b, int channel, int start, int length, double cyclesPerSample)
{
    double re = 0.0, im = 0.0, windowSum = 0.0;

    for (int i = 0; i < length; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos (twoPi * i / length);
        const double x = w * b.getSample (channel, start + i);
        re += x * std::cos (twoPi * cyclesPerSample * i);
        im -= x * std::sin (twoPi * cyclesPerSample * i);
        windowSum += w;
    }

    return 2.0 * std::sqrt (re * re + im * im) / windowSum;
}

double toDb (double gain) { return 20.0 * std::log10 (gain); }

struct Prepared
{
    Prepared() { resampler.prepare (sampleRate); }
    VarispeedResampler resampler;
};
} // namespace

//==============================================================================
TEST (VarispeedResampler, UnitSpeedReproducesTheSourceSampleForSampleWithNoLatency)
{
    const auto source = noise (2048);

    for (const float start : { 0.0f, 1.0f, 100.0f })
    {
        Prepared p;
        auto out = silence (1024);

        const float end = p.resampler.processStretched (source, out, constantSpeed (1024, 1.0f), start);

        EXPECT_EQ (end, start + 1024.0f);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 1024; ++i)
                ASSERT_EQ (out.getSample (ch, i), source.getSample (ch, (int) start + i)) << "start " << start << " ch " << ch << " i " << i;
    }
}

TEST (VarispeedResampler, MinusOneReadsTheSourceBackwardsSampleForSample)
{
    const auto source = noise (2048);
    Prepared p;
    auto out = silence (1000);

    const float end = p.resampler.processStretched (source, out, constantSpeed (1000, -1.0f), 1500.0f);

    EXPECT_EQ (end, 500.0f);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ (out.getSample (ch, i), source.getSample (ch, 1500 - i)) << "ch " << ch << " i " << i;
}

TEST (VarispeedResampler, OutputIsAddedAndAnEmptyCallWritesNothing)
{
    const auto source = noise (256);
    Prepared p;
    juce::AudioBuffer<float> out (2, 64);

    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (out.getWritePointer (ch), 0.25f, 64);

    EXPECT_EQ (p.resampler.processStretched (source, out, {}, 17.5f), 17.5f);
    EXPECT_EQ (out.getSample (1, 10), 0.25f);

    p.resampler.processStretched (source, out, constantSpeed (64, 1.0f), 10.0f);
    EXPECT_FLOAT_EQ (out.getSample (1, 5), 0.25f + source.getSample (1, 15));
}

// On a ramp every linearly interpolated value is exact (value = position / 4), so any misplaced
// read shows: slow reads (interpolated, then low-passed) and fast reads (low-passed, then
// interpolated) at fractional and whole positions, in both directions.
TEST (VarispeedResampler, ReadsLandOnTheirPositionAtEverySpeedInEitherDirection)
{
    auto source = indexed (256);
    source.applyGain (0.25f);   // within the range the resampler passes (|value| <= 100)

    for (const float speed : { 0.25f, -0.25f, 0.5f, -0.5f, 0.3f, -0.7f, 1.5f, -1.5f, 2.0f, -2.0f, 2.75f, -3.25f })
        for (const float start : { 120.0f, 120.5f, 120.3f })
        {
            VarispeedResampler resampler;   // not prepared: its low-pass passes the ramp unchanged
            auto out = silence (30);

            const float end = resampler.processStretched (source, out, constantSpeed (30, speed), start);
            EXPECT_FLOAT_EQ (end, start + 30.0f * speed);

            for (int i = 0; i < 30; ++i)
            {
                ASSERT_NEAR (out.getSample (0, i), 0.25f * (start + speed * (float) i), 1.0e-4f)
                    << "speed " << speed << " start " << start << " i " << i;
                ASSERT_NEAR (out.getSample (1, i), -out.getSample (0, i), 1.0e-4f);
            }
        }
}

//==============================================================================
// Calling block after block, each call starting where the last one returned, gives the same
// output as one long call: no sample of the source is fed twice or skipped at a block boundary.
TEST (VarispeedResampler, BlockByBlockEqualsOneCall)
{
    const auto source = noise (12000, 7);
    const int total = 2000;

    struct Case { float speed; float start; };
    const Case cases[] = { { 0.5f, 10.0f }, { 1.0f, 10.0f }, { 1.25f, 10.0f }, { 1.5f, 10.25f }, { 2.0f, 10.0f },
                           { 3.25f, 10.5f }, { -0.75f, 9000.0f }, { -2.0f, 9000.0f }, { -1.5f, 9000.5f } };

    for (const auto& c : cases)
    {
        Prepared whole;
        auto expected = silence (total);
        whole.resampler.processStretched (source, expected, constantSpeed (total, c.speed), c.start);

        for (const int blockSize : { 1, 7, 64, 480 })
        {
            Prepared blocks;
            auto got = silence (total);
            float position = c.start;

            for (int done = 0; done < total; done += blockSize)
            {
                const int n = std::min (blockSize, total - done);
                juce::AudioBuffer<float> slice (got.getArrayOfWritePointers(), 2, done, n);
                position = blocks.resampler.processStretched (source, slice, constantSpeed (n, c.speed), position);
            }

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < total; ++i)
                    ASSERT_NEAR (got.getSample (ch, i), expected.getSample (ch, i), 1.0e-6f)
                        << "speed " << c.speed << " block " << blockSize << " ch " << ch << " i " << i;
        }
    }
}

//==============================================================================
// Reading at speed 2 doubles every frequency; what lay above a quarter of the sample rate would
// fold back below Nyquist. The low-pass tuned to fs / 4 runs first: low content passes, content at
// fs / 4 is 3 dB down and content near Nyquist is strongly attenuated.
TEST (VarispeedResampler, SpeedTwoLowPassesAtAQuarterOfTheSampleRateBeforeReading)
{
    // Measured against the one-pole's response, cos (pi f / fs), at each source frequency.
    struct Case { double sourceFrequency; double expectedDb; };
    const Case cases[] = {
        { 0.03, -0.04 },    // well inside the new band
        { 0.20, -1.84 },
        { 0.24, -2.75 },    // next to the cutoff (fs / 4 itself would land on Nyquist)
        { 0.30, -4.61 },    // would alias to 0.4 fs
        { 0.40, -10.20 },   // would alias to 0.2 fs
        { 0.47, -20.53 },   // would alias to 0.06 fs
    };

    const int length = 8192;
    const int measured = 2048;

    for (const auto& c : cases)
    {
        const auto source = sine (2 * length + 16, c.sourceFrequency);
        Prepared p;
        auto out = silence (length);
        p.resampler.processStretched (source, out, constantSpeed (length, 2.0f), 0.0f);

        const double outputFrequency = std::abs (2.0 * c.sourceFrequency - std::round (2.0 * c.sourceFrequency));
        const double db = toDb (amplitudeAt (out, 0, length - measured, measured, outputFrequency) / 0.5);

        EXPECT_NEAR (db, c.expectedDb, 0.25) << "source frequency " << c.sourceFrequency;
    }
}

// Reading at speed 0.5 interpolates first, then filters with the same fs / 4 low-pass: the
// wanted tone (halved in frequency) passes, the interpolation's image above it is cut further.
TEST (VarispeedResampler, HalfSpeedLowPassesTheInterpolatedSignal)
{
    const double sourceFrequency = 0.2;   // read at 0.5: the tone at 0.1 fs, its image at 0.4 fs
    const int length = 8192;
    const int measured = 4096;
    const auto source = sine (length / 2 + 16, sourceFrequency);

    Prepared filtered;
    auto out = silence (length);
    filtered.resampler.processStretched (source, out, constantSpeed (length, 0.5f), 0.0f);

    const double tone = amplitudeAt (out, 0, length - measured, measured, 0.1);
    const double image = amplitudeAt (out, 0, length - measured, measured, 0.4);

    // The tone: every other output sample is a midpoint, cos (0.2 pi) of the peak (-0.87 dB over
    // the tone), and the low-pass takes 0.44 dB at 0.1 fs.
    EXPECT_NEAR (toDb (tone / 0.5), -1.31, 0.2);
    // The image: linear interpolation alone leaves it 19.5 dB under the tone; the low-pass takes
    // 10 dB more.
    EXPECT_LT (toDb (image / tone), -27.0);
}

//==============================================================================
// Speed changes while reading: a smooth sweep across unit speed (where the low-pass moves from
// after the interpolation to before it and is retuned in steps), through zero into a backwards
// read and back, and sudden speed changes between blocks never make the output jump.
TEST (VarispeedResampler, SpeedChangesAreClickFree)
{
    const double frequency = 100.0 / sampleRate;
    const int length = 48000;
    const auto source = sine (4 * length, frequency);

    // Each sweep gives the largest change of speed from one sample to the next.
    struct Sweep { const char* name; double largestSpeedStep; std::function<float (int)> speedAt; };
    const Sweep sweeps[] = {
        { "rising 0.5 to 2", 1.5 / length, [] (int i) { return 0.5f + 1.5f * (float) i / 48000.0f; } },
        { "falling 2 to 0.5", 1.5 / length, [] (int i) { return 2.0f - 1.5f * (float) i / 48000.0f; } },
        { "through zero", 1.5 * twoPi / length, [] (int i) { return 1.5f * (float) std::cos (twoPi * i / 48000.0); } },
        { "steps between blocks", 2.3, [] (int i) { const float steps[] = { 1.0f, 1.7f, 0.6f, 2.0f, 1.0f, -1.3f, 0.9f };
                                                    return steps[(i / 512) % 7]; } },
    };

    for (const auto& sweep : sweeps)
    {
        Prepared p;
        auto out = silence (length);
        juce::Array<float> increments;
        float position = (float) (1.5 * length);

        // Blocks of 512, each starting where the last one ended.
        for (int done = 0; done < length; done += 512)
        {
            const int n = std::min (512, length - done);
            increments.clearQuick();
            for (int i = 0; i < n; ++i)
                increments.add (sweep.speedAt (done + i));

            juce::AudioBuffer<float> slice (out.getArrayOfWritePointers(), 2, done, n);
            position = p.resampler.processStretched (source, slice, increments, position);
        }

        // The sine read at up to twice its speed bends by at most (2 pi 200 / fs)^2 x amplitude per
        // sample; a change of speed bends it by at most the change x 2 pi 100 / fs x amplitude.
        const double bend = std::pow (twoPi * 200.0 / sampleRate, 2.0) * 0.5
                          + sweep.largestSpeedStep * twoPi * 100.0 / sampleRate * 0.5;

        // The first samples are left out: there the low-pass rises from silence to the signal.
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_LT (largestSlopeChange (out, ch, 64, length), 1.5 * bend) << sweep.name << " ch " << ch;
    }
}

//==============================================================================
TEST (VarispeedResampler, RatioFollowsTheSpeedInStepsAndNeverBelowTheSlowestSpeed)
{
    const auto source = noise (4096);
    Prepared p;
    auto out = silence (8);

    p.resampler.processStretched (source, out, constantSpeed (1, 1.004f), 100.0f);
    EXPECT_EQ (p.resampler.getRatio(), 1.0f);          // within the tolerance: not retuned

    p.resampler.processStretched (source, out, constantSpeed (1, 1.5f), 100.0f);
    EXPECT_EQ (p.resampler.getRatio(), 1.5f);

    p.resampler.processStretched (source, out, constantSpeed (1, -1.503f), 100.0f);
    EXPECT_EQ (p.resampler.getRatio(), 1.503f);        // backwards every change retunes

    p.resampler.processStretched (source, out, constantSpeed (1, 0.005f), 100.0f);
    EXPECT_EQ (p.resampler.getRatio(), 1.503f);        // too slow to retune

    p.resampler.prepare (sampleRate);
    EXPECT_EQ (p.resampler.getRatio(), 1.0f);
    EXPECT_EQ (p.resampler.getFraction(), 0.0f);
}

TEST (VarispeedResampler, SilenceSettlesToExactZeroAndFaultyInputStaysBounded)
{
    Prepared p;
    auto loud = noise (4096);
    auto out = silence (512);
    p.resampler.processStretched (loud, out, constantSpeed (512, 2.0f), 0.0f);

    juce::AudioBuffer<float> silence (2, 4096);
    silence.clear();
    out.clear();
    p.resampler.processStretched (silence, out, constantSpeed (512, 2.0f), 0.0f);
    EXPECT_EQ (out.getSample (0, 511), 0.0f);
    EXPECT_EQ (out.getSample (1, 511), 0.0f);

    // Values beyond 100 or not numbers are read as silence; positions and speeds outside the
    // source or not numbers read silence without touching memory outside it.
    loud.setSample (0, 200, std::numeric_limits<float>::quiet_NaN());
    loud.setSample (1, 200, 1000.0f);

    juce::Array<float> wild { 1.0f, 3.0e9f, std::numeric_limits<float>::infinity(), -7.0e9f,
                              std::numeric_limits<float>::quiet_NaN(), 2.0f, -2.0f, 0.5f };

    for (const float start : { 198.0f, -50.0f, 1.0e9f, -1.0e9f })
        for (const float speed : { 0.5f, 1.0f, 2.0f, -2.0f })
        {
            out.clear();
            p.resampler.processStretched (loud, out, constantSpeed (16, speed), start);
            p.resampler.processStretched (loud, out, wild, start);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 16; ++i)
                    ASSERT_LE (std::abs (out.getSample (ch, i)), 200.0f) << "start " << start << " speed " << speed;
        }
}
