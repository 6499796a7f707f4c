// The overdrive: "Dist B" adds a strong second harmonic and the stages fold nothing back at high
// frequencies; the fatten curve takes the square root at 25 %; a new overdrive is off and passes
// its input; the scope hears every tenth sample; a loaded state cannot change "Pre Gain"'s range.

#include "ModulatedEffectRig.h"
#include "support/ProcessorWaits.h"
#include "support/dsp/SpectrumTools.h"

#include "core/SharedConstants.h"
#include "effects/OverdriveProcessor.h"

#include <gtest/gtest.h>

namespace
{
using namespace fervor::test;
using synth_test::energyAround;
using synth_test::nonHarmonicShare;
using synth_test::powerSpectrum;

constexpr double rate = 48000.0;
constexpr int order = 15;

/** An overdrive switched on, fully wet, with its compressor out of the way and the equaliser flat. */
std::unique_ptr<OverdriveProcessor> plainOverdrive()
{
    auto overdrive = std::make_unique<OverdriveProcessor>();
    overdrive->enabledParam.setPlainValue (1.0f);
    overdrive->mixParam.setNormalisedValue (1.0f, false, 0.0);
    overdrive->compressor.enabledParam.setPlainValue (0.0f);
    return overdrive;
}

std::vector<float> settledOutput (OverdriveProcessor& overdrive, const std::vector<float>& in)
{
    EffectRig rig (overdrive, rate);
    const auto out = rig.runStereo (in)[0];
    return { out.begin() + 8192, out.end() };
}

double levelDb (const std::vector<double>& power, double frequency)
{
    return 10.0 * std::log10 (energyAround (power, frequency, rate, order) + 1.0e-30);
}

TEST (Overdrive, DistBGivesADominantSecondHarmonic)
{
    constexpr double f0 = 500.0;
    const auto in = sineWave (f0, rate, (1 << order) + 8192, 0.3);

    auto clean = plainOverdrive();
    const auto cleanPower = powerSpectrum (settledOutput (*clean, in), order);

    auto driven = plainOverdrive();
    driven->getParam (OverdriveProcessor::distBIndex)->setPlainValue (100.0f);
    const auto power = powerSpectrum (settledOutput (*driven, in), order);

    const auto second = levelDb (power, 2.0 * f0);
    EXPECT_GT (second, levelDb (power, f0) - 12.0);            // a strong second harmonic
    EXPECT_GT (second, levelDb (cleanPower, 2.0 * f0) + 60.0); // which the clean drive has not got

    for (int h = 3; h <= 6; ++h)
        EXPECT_GT (second, levelDb (power, h * f0) + 20.0) << "harmonic " << h;
}

TEST (Overdrive, HighNotesFoldNothingBack)
{
    // "Dist B" on a 15 kHz tone: its second harmonic (30 kHz) lies above the Nyquist frequency.
    // The same chain with the polynomial applied at the processor's rate folds it back to 18 kHz.
    const double f0 = std::round (synth_test::binOf (15000.0, rate, order)) * rate / (double) (1 << order);
    const auto in = sineWave (f0, rate, (1 << order) + 8192, 0.1);

    auto overdrive = plainOverdrive();
    overdrive->getParam (OverdriveProcessor::distBIndex)->setPlainValue (100.0f);
    const auto out = settledOutput (*overdrive, in);

    auto drive = in;
    softClip (drive.data(), (int) drive.size());
    std::vector<float> harmonic (drive.size());
    for (size_t i = 0; i < drive.size(); ++i)
        harmonic[i] = (float) OverdriveOversampler::shape (2, drive[i]);

    juce::IIRFilter dcBlocker;
    dcBlocker.setCoefficients (juce::IIRCoefficients::makeHighPass (rate, 5.0, 1.0 / std::sqrt (2.0)));
    dcBlocker.processSamples (harmonic.data(), (int) harmonic.size());
    softClip (harmonic.data(), (int) harmonic.size());

    std::vector<float> naive (out.size());
    for (size_t i = 0; i < naive.size(); ++i)
        naive[i] = drive[i + 8192] + harmonic[i + 8192];

    const double naiveDb = 10.0 * std::log10 (nonHarmonicShare (naive, f0, rate, order));
    const double overdriveDb = 10.0 * std::log10 (nonHarmonicShare (out, f0, rate, order) + 1.0e-30);
    EXPECT_GT (naiveDb, -20.0);
    EXPECT_LT (overdriveDb, naiveDb - 20.0);
}

TEST (Overdrive, FattenTakesTheSquareRootAtTwentyFivePercent)
{
    auto overdrive = plainOverdrive();
    overdrive->getParam (OverdriveProcessor::fattenIndex)->setPlainValue (25.0f);
    EXPECT_NEAR (OverdriveProcessor::fattenExponent (overdrive->getParam (OverdriveProcessor::fattenIndex)->getNormalisedValue()),
                 0.5f, 1.0e-4f);

    for (const float level : { 0.04f, 0.25f, -0.16f })
    {
        SCOPED_TRACE (level);
        auto o = plainOverdrive();
        o->getParam (OverdriveProcessor::fattenIndex)->setPlainValue (25.0f);
        const auto out = settledOutput (*o, std::vector<float> (16384, level));
        float expected = (level > 0.0f ? 1.0f : -1.0f) * std::sqrt (std::abs (level));
        softClip (&expected, 1);
        EXPECT_NEAR (out.back(), expected, 2.0e-3f);
    }
}

TEST (Overdrive, ANewOverdriveIsOffAndPassesItsInput)
{
    OverdriveProcessor overdrive;
    EXPECT_EQ (overdrive.enabledParam.getPlainValue(), 0.0f);

    const auto in = whiteNoise (4096, 5, 0.5f);
    EffectRig rig (overdrive, rate);
    const auto out = rig.runStereo (in);

    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_NEAR (out[0][i], in[i], 1.0e-6f);
}

TEST (Overdrive, TheScopeHearsEveryTenthSampleOfTheMonoMix)
{
    auto overdrive = plainOverdrive();
    EffectRig rig (*overdrive, rate);
    const auto out = rig.run ({ whiteNoise (2000, 1, 0.3f), whiteNoise (2000, 2, 0.3f) }, 15);

    std::vector<float> shown (200);
    ASSERT_EQ (overdrive->scopeFifo.pop (shown.data(), 200), 200);

    for (size_t k = 0; k < 200; ++k)
        ASSERT_NEAR (shown[k], 0.5f * (out[0][10 * k] + out[1][10 * k]), 1.0e-6f) << k;
}

TEST (Overdrive, ALoadedStateKeepsThePreGainRange)
{
    OverdriveProcessor original;
    auto* pre = original.getParam (OverdriveProcessor::preGainIndex);
    pre->getValueObject()->setFullAndCurrentRange (-10.0f, 10.0f);
    pre->setRange (-10.0f, 10.0f);
    juce::MemoryBlock chunk;
    original.getStateInformation (chunk);

    OverdriveProcessor restored;
    restored.setStateInformation (chunk.getData(), (int) chunk.getSize());
    ASSERT_TRUE (waitUntilIdle (restored));
    EXPECT_EQ (restored.getParam (OverdriveProcessor::preGainIndex)->getFullRangeStart(), -100.0f);
    EXPECT_EQ (restored.getParam (OverdriveProcessor::preGainIndex)->getFullRangeEnd(), 24.0f);
}
} // namespace
