// The Embertine saturation: its low-pass is 3 dB down at 8 kHz and switches off with "Filter";
// the limiter adds odd harmonics only and holds any level near full scale; the equaliser's bands
// reach the sound through the effect's own controls; the embedded compressor is heard nowhere.

#include "ModulatedEffectRig.h"
#include "support/ProcessorWaits.h"
#include "support/dsp/SpectrumTools.h"

#include "core/SharedConstants.h"
#include "effects/EmbertineProcessor.h"

#include <gtest/gtest.h>

namespace
{
using namespace fervor::test;
using synth_test::energyAround;
using synth_test::powerSpectrum;

constexpr double rate = 48000.0;
constexpr int order = 15;
// Samples dropped from the start of each output, about 171 ms at 48 kHz.
constexpr int settle = 8192;

/** A new Embertine with its two switches set as given. */
std::unique_ptr<EmbertineProcessor> embertine (bool limiter, bool filter)
{
    auto e = std::make_unique<EmbertineProcessor>();
    e->getParam (EmbertineProcessor::useLimiterIndex)->setPlainValue (limiter ? 1.0f : 0.0f);
    e->getParam (EmbertineProcessor::filterMixIndex)->setPlainValue (filter ? 1.0f : 0.0f);
    return e;
}

/** Channel 0 of the output once the filters have settled. */
std::vector<float> settledOutput (EmbertineProcessor& e, const std::vector<float>& in)
{
    // The input must be longer than the settling time, since the result is that many samples
    // shorter; a shorter one would put the start iterator past the end.
    EffectRig rig (e, rate);
    const auto out = rig.runStereo (in)[0];
    return { out.begin() + settle, out.end() };
}

// Gain in decibels from input to output. The sine's RMS is known, 0.25 / sqrt (2) or about 0.177,
// so only the output is measured, over the 0.2 s left after settling.
double gainAt (EmbertineProcessor& e, double frequency)
{
    const auto in = sineWave (frequency, rate, settle + 9600, 0.25);
    const auto out = settledOutput (e, in);
    return gainToDecibels (rmsOf (out, 0, (int) out.size()) / (0.25 / std::sqrt (2.0)));
}

double levelDb (const std::vector<double>& power, double frequency)
{
    // The tiny addend turns an empty band into -300 dB instead of minus infinity, which keeps the
    // differences between levels finite.
    return 10.0 * std::log10 (energyAround (power, frequency, rate, order) + 1.0e-30);
}

TEST (Embertine, ANewOneIsOffWithTheLowPassOnAndTheLimiterOff)
{
    EmbertineProcessor e;
    EXPECT_EQ (e.getName(), "Embertine");
    EXPECT_EQ (e.enabledParam.getPlainValue(), 0.0f);
    EXPECT_EQ (e.getParam (EmbertineProcessor::useLimiterIndex)->getPlainValue(), 0.0f);
    EXPECT_EQ (e.getParam (EmbertineProcessor::filterMixIndex)->getPlainValue(), 1.0f);
    EXPECT_EQ (e.getParam (EmbertineProcessor::useLimiterIndex)->getDisplayName(), "Limit");
    EXPECT_EQ (e.getParam (EmbertineProcessor::filterMixIndex)->getDisplayName(), "Filter");
    // Ties the enum to the registered parameters: adding to one without the other fails here.
    EXPECT_EQ (e.getNumParams(), (int) EmbertineProcessor::numParameters);
}

TEST (Embertine, TheLowPassIsThreeDecibelsDownAtEightKilohertz)
{
    struct Case { double frequency; bool filter; double least, most; };
    const Case cases[] = {
        { 500.0,   true,  -0.05, 0.05 },   // the pass band
        { 8000.0,  true,  -3.2,  -2.8 },   // the corner
        { 16000.0, true,  -60.0, -12.0 },  // an octave above: 12 dB per octave, more near Nyquist
        { 8000.0,  false, -0.05, 0.05 },   // "Filter" off: no low-pass
        { 16000.0, false, -0.05, 0.05 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.frequency) + (c.filter ? " Hz, filter on" : " Hz, filter off"));
        // A new effect for each row, so no filter memory carries over from the row before.
        auto e = embertine (false, c.filter);
        const auto gain = gainAt (*e, c.frequency);
        EXPECT_GE (gain, c.least);
        EXPECT_LE (gain, c.most);
    }
}

TEST (Embertine, TheLimiterAddsOddHarmonicsOnly)
{
    // 750 Hz is exactly 64 samples per period and bin 512 of a 32768-point spectrum, so its
    // harmonics sit on whole bins too. Folding at the Nyquist frequency keeps odd harmonics odd:
    // the 33rd, 24750 Hz, lands on the 31st, 23250 Hz. Aliases therefore cannot pose as even
    // harmonics.
    constexpr double f0 = 750.0;
    // The settling samples come on top, so exactly 2^15 samples remain for the spectrum.
    const auto in = sineWave (f0, rate, (1 << order) + settle, 0.9);

    // The control: the same sine with the limiter off shows that the third harmonic comes neither
    // from the input nor from the analysis.
    auto clean = embertine (false, false);
    const auto cleanPower = powerSpectrum (settledOutput (*clean, in), order);

    auto limited = embertine (true, false);
    const auto out = settledOutput (*limited, in);
    const auto power = powerSpectrum (out, order);

    const auto fundamental = levelDb (power, f0);
    EXPECT_GT (levelDb (power, 3.0 * f0), fundamental - 30.0);            // a clear third harmonic
    EXPECT_LT (levelDb (cleanPower, 3.0 * f0), levelDb (cleanPower, f0) - 90.0);  // that the clean path has not

    // A curve with f(-x) = -f(x) creates no even harmonics, so energy here would mean the two
    // halves of the wave are treated differently.
    for (int h : { 2, 4, 6 })
        EXPECT_LT (levelDb (power, h * f0), fundamental - 90.0) << "even harmonic " << h;

    for (const auto v : out)
        ASSERT_LE (std::abs (v), 1.0f + 1.0e-4f);
}

TEST (Embertine, TheLimiterHoldsAnyLevelNearFullScale)
{
    EXPECT_NEAR (EmbertineProcessor::limiterCurve (1.0f), 1.0f, 1.0e-6f);
    // The curve passes through 1 at an input of 1 but levels off at 1 / tanh (1), about 1.313, so
    // by itself it does not keep the output within full scale.
    EXPECT_NEAR (EmbertineProcessor::limiterCurve (100.0f), 1.0f / std::tanh (1.0f), 1.0e-5f);

    for (const float level : { 0.2f, 1.0f, 4.0f, -50.0f })
    {
        SCOPED_TRACE (level);
        auto e = embertine (true, false);
        // A constant input makes the settled output a single value, which can be compared with the
        // curve directly; -50 covers the negative side.
        const auto out = settledOutput (*e, std::vector<float> (settle + 512, level));

        float expected = EmbertineProcessor::limiterCurve (level);
        // The expected value goes through the soft clip as well, in place as a one-sample array,
        // because the curve alone can reach 1.313.
        softClip (&expected, 1);
        EXPECT_NEAR (out.back(), expected, 1.0e-3f);
        EXPECT_LE (std::abs (out.back()), 1.01f);
    }
}

TEST (Embertine, ABandOfTheEqualiserCutsItsFrequencyThroughTheEffectsOwnControl)
{
    // The band nearest 1 kHz, moved through the Embertine's own parameter (an alias of the band's).
    int nearest = 0;
    // The strict comparison keeps the lower band when two are equally near.
    for (int band = 1; band < GraphicEQProcessor::bandCount; ++band)
        if (std::abs (GraphicEQProcessor::bandFrequency (band) - 1000.0) < std::abs (GraphicEQProcessor::bandFrequency (nearest) - 1000.0))
            nearest = band;

    auto e = embertine (false, false);
    // Relies on the band parameters being numbered consecutively from firstBandIndex, in the
    // equaliser's own order.
    e->getParam (EmbertineProcessor::firstBandIndex + nearest)->setPlainValue (-100.0f);
    EXPECT_LT (gainAt (*e, GraphicEQProcessor::bandFrequency (nearest)), -20.0);
}

TEST (Embertine, TheEmbeddedCompressorChangesNothingAudible)
{
    const auto in = whiteNoise (20000, 9, 0.8f);
    auto plain = embertine (true, true);
    auto squashed = embertine (true, true);
    // The threshold lies far below this loud noise and the ratio is at the top of its travel, so a
    // compressor in the signal path would change the output plainly.
    squashed->compressor.getParam (CompressorProcessor::thresholdParam)->setPlainValue (-60.0f);
    squashed->compressor.getParam (CompressorProcessor::ratioParam)->setNormalisedValue (1.0f, false, 0.0);

    EffectRig a (*plain, rate), b (*squashed, rate);
    // Compared sample for sample on both channels with no tolerance: even a tiny leak from the
    // compressor fails.
    EXPECT_EQ (a.runStereo (in), b.runStereo (in));
}

TEST (Embertine, AnEmptyBlockLeavesTheBufferAlone)
{
    auto e = embertine (true, true);
    EffectRig rig (*e, rate);
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    e->processBlock (empty, midi);
    EXPECT_EQ (empty.getNumSamples(), 0);
}

TEST (Embertine, ItsStateNestsTheCompressorAndTheEqualiser)
{
    EmbertineProcessor original;
    original.compressor.getParam (CompressorProcessor::thresholdParam)->setPlainValue (-33.0f);
    // Set through the Embertine's alias but read back below from the nested equaliser, so the
    // check covers the link between the two as well as the saved state.
    original.getParam (EmbertineProcessor::firstBandIndex + 4)->setPlainValue (-12.0f);
    juce::MemoryBlock chunk;
    original.getStateInformation (chunk);

    EmbertineProcessor restored;
    restored.setStateInformation (chunk.getData(), (int) chunk.getSize());
    // Restoring may still be under way when setStateInformation returns, so the outer effect and
    // both nested ones are waited for before their values are read.
    ASSERT_TRUE (waitUntilIdle (restored));
    ASSERT_TRUE (waitUntilIdle (restored.compressor));
    ASSERT_TRUE (waitUntilIdle (restored.graphicEq));
    EXPECT_NEAR (restored.compressor.getParam (CompressorProcessor::thresholdParam)->getPlainValue(), -33.0f, 1.0e-3f);
    EXPECT_NEAR (restored.graphicEq.getParam (GraphicEQProcessor::firstBandIndex + 4)->getPlainValue(), -12.0f, 1.0e-3f);
}
} // namespace
