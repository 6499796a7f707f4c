// The analyser: passes audio unchanged, flags signal, puts a sine into the mel band whose centre
// lies nearest to it at the rate of its own preparation, takes its switch at block boundaries and
// allocates nothing while it runs. Blocks go through the processor's full audio callback.

#include "CompressorTestRig.h"
#include "gui_kit/EffectEditorRegistry.h"
#include "support/dsp/FilterMeasurement.h"

#include "effects/FFTProcessor.h"
#include "gui_kit/views/FFTGraphView.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

namespace
{
using namespace fervor::test;

constexpr double rate = 44100.0;

CompressorPlayHead playHead;

/** Prepares an analyser that something reads, as a view showing it would. */
void prepare (FFTProcessor& analyser, double sampleRate, int blockSize = 512)
{
    analyser.addReader();
    analyser.setPlayHead (&playHead);
    analyser.prepareToPlay (sampleRate, blockSize);
}

void feed (FFTProcessor& analyser, const std::vector<float>& signal, int blockSize = 512)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (size_t pos = 0; pos + (size_t) blockSize <= signal.size(); pos += (size_t) blockSize)
    {
        buffer.copyFrom (0, 0, signal.data() + pos, blockSize);
        buffer.copyFrom (1, 0, signal.data() + pos, blockSize);
        analyser.processBlock (buffer, midi);

        for (int i = 0; i < blockSize; ++i)
            ASSERT_EQ (buffer.getSample (0, i), signal[pos + (size_t) i]) << "the analyser changed its block";
    }
}

double bandCentreHz (int band, int numBands)
{
    const double mel = FFTProcessor::melLow + (FFTProcessor::melHigh - FFTProcessor::melLow) * band / numBands;
    return (std::pow (10.0, mel / 2595.0) - 1.0) * 700.0;
}

TEST (Analyser, SizesAreRoundedUpToPowersOfTwo)
{
    FFTProcessor analyser;
    EXPECT_EQ (analyser.getFFTSize(), 2048);
    analyser.setFFTSize (4410);
    EXPECT_EQ (analyser.getFFTSize(), 8192);
    analyser.setFFTSize (2048);
    EXPECT_EQ (analyser.getFFTSize(), 2048);
    analyser.setFFTSize (1);
    EXPECT_EQ (analyser.getFFTSize(), 1);

    analyser.prepareToPlay (96000.0, 512);
    EXPECT_EQ (analyser.getFFTSize(), 16384);
    analyser.prepareToPlay (rate, 512);
    EXPECT_EQ (analyser.getFFTSize(), 8192);
}

TEST (Analyser, SineLandsInTheBandCentredNearestToItAtItsOwnRate)
{
    constexpr int numBands = 64;

    for (double frequency : { 200.0, 1000.0, 5000.0 })
    {
        // Two analysers in one process, each prepared at its own rate: the one prepared last
        // does not change how the other maps its bins.
        FFTProcessor slow, fast;
        prepare (slow, 44100.0);
        prepare (fast, 96000.0);

        for (auto [analyser, sampleRate] : { std::pair { &slow, 44100.0 }, std::pair { &fast, 96000.0 } })
        {
            SCOPED_TRACE (std::to_string (frequency) + " Hz at " + std::to_string (sampleRate));
            feed (*analyser, makeSine (frequency, sampleRate, analyser->getFFTSize() + 1024));

            const float* bands = analyser->getMelBands (numBands);
            ASSERT_NE (bands, nullptr);
            const int loudest = (int) (std::max_element (bands, bands + numBands) - bands);

            int nearest = 0;
            for (int b = 1; b < numBands; ++b)
                if (std::abs (bandCentreHz (b, numBands) - frequency) < std::abs (bandCentreHz (nearest, numBands) - frequency))
                    nearest = b;

            EXPECT_EQ (loudest, nearest);
            EXPECT_EQ (analyser->getAnalysisRate(), sampleRate);
            for (int b = 0; b < numBands; ++b)
                EXPECT_GE (bands[b], 0.0f);
        }
    }
}

TEST (Analyser, WithoutNewSamplesTheBandsStayAsTheyWere)
{
    FFTProcessor analyser;
    prepare (analyser, rate);
    feed (analyser, makeSine (1000.0, rate, 8192 + 512));

    const float* bands = analyser.getMelBands (32);
    const std::vector<float> first (bands, bands + 32);
    const float* again = analyser.getMelBands (32);
    EXPECT_EQ (std::vector<float> (again, again + 32), first);

    // Before any samples arrive the bands are zeros, however many are asked for.
    FFTProcessor fresh;
    prepare (fresh, rate);
    const float* none = fresh.getMelBands (40);
    EXPECT_EQ (std::vector<float> (none, none + 40), std::vector<float> (40, 0.0f));
}

TEST (Analyser, SignalFlagFollowsTheBlockLevelUnlessSwitchedOff)
{
    FFTProcessor analyser;
    prepare (analyser, rate);

    feed (analyser, std::vector<float> (512, 0.0f));
    EXPECT_FALSE (analyser.hasSignal.load());

    feed (analyser, std::vector<float> (512, 1.0001e-5f));
    EXPECT_TRUE (analyser.hasSignal.load());

    // Switched off (and on again) as a host does, with no message loop running: the next block
    // takes the switch.
    auto& enabled = static_cast<juce::AudioProcessorParameter&> (analyser.enabledParam);
    enabled.setValue (0.0f);
    feed (analyser, std::vector<float> (512, 0.0f));
    EXPECT_TRUE (analyser.hasSignal.load()) << "switched off, the analyser keeps its flags";

    enabled.setValue (1.0f);
    feed (analyser, std::vector<float> (512, 0.0f));
    EXPECT_FALSE (analyser.hasSignal.load());
}

TEST (Analyser, ANestedAnalyserFillsItsWindowOnlyWhileAViewShowsIt)
{
    FFTProcessor analyser;
    analyser.setPlayHead (&playHead);
    analyser.prepareToPlay (rate, 512);
    const auto sine = makeSine (1000.0, rate, 8192 + 512);

    feed (analyser, sine);
    const float* unread = analyser.getMelBands (32);
    EXPECT_EQ (std::vector<float> (unread, unread + 32), std::vector<float> (32, 0.0f));
    EXPECT_FALSE (analyser.hasSignal.load());

    {
        FFTGraphView view (&analyser);
        feed (analyser, sine);
        const float* shown = analyser.getMelBands (32);
        EXPECT_GT (*std::max_element (shown, shown + 32), 0.1f);
        EXPECT_TRUE (analyser.hasSignal.load());
    }

    EXPECT_FALSE (analyser.hasReaders());
}

TEST (Analyser, RunsWithoutAllocatingOnTheAudioPath)
{
    FFTProcessor analyser;
    prepare (analyser, rate, 256);
    feed (analyser, makeSine (440.0, rate, 256 * 4), 256);

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    const auto signal = makeSine (440.0, rate, 256);
    buffer.copyFrom (0, 0, signal.data(), 256);
    buffer.copyFrom (1, 0, signal.data(), 256);

    ScopedAllocationCount allocations;

    for (int block = 0; block < 100; ++block)
    {
        // Full blocks and shorter ones, the switch moved now and then as a host would.
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, block % 3 == 0 ? 37 : 256);
        static_cast<juce::AudioProcessorParameter&> (analyser.enabledParam).setValue (block % 10 == 5 ? 0.0f : 1.0f);
        analyser.processBlock (view, midi);
    }

    EXPECT_EQ (allocations.count(), 0);
}

} // namespace

namespace
{
TEST (Analyser, ItsEditorIsASpectrumView)
{
    FFTProcessor analyser;
    std::unique_ptr<juce::Component> view (EffectEditorRegistry::make (analyser));
    EXPECT_NE (dynamic_cast<FFTGraphView*> (view.get()), nullptr);
}
} // namespace
