// The LFO processor that the filter stage (and other effects) embed: its rate in Hz, in
// measures at the shared tempo and as a note, the bar alignment when the transport starts, and
// the amplitude ramp.

#include "core/MySharedData.h"
#include "synth/lfo/WaveGenProcessor.h"

#include <gtest/gtest.h>

namespace
{
// Answers with a default PositionInfo, which is not playing and holds no tempo or position, so the
// only tempo the tests supply is the one they put into the shared play head.
class StoppedPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override { return PositionInfo {}; }
};

// The position is in quarter notes and the bar is fixed at 4/4, so one bar is 4.0 here and 0.5 is
// an eighth note into it.
juce::AudioPlayHead::PositionInfo transportAt (double bpm, double ppq, bool isPlaying)
{
    juce::AudioPlayHead::PositionInfo info;
    info.setBpm (bpm);
    info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
    info.setPpqPosition (ppq);
    info.setIsPlaying (isPlaying);
    return info;
}

class LfoProcessor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        shared = getSharedData();
        // Each test starts from the same stopped transport at 120 BPM, set before the LFO is built
        // and prepared, so a position left by an earlier test cannot reach it.
        shared->getPlayHead().setPosition (transportAt (120.0, 0.0, false));
        lfo = std::make_unique<WaveGenProcessor>();
        lfo->setPlayHead (&hostPlayHead);
        lfo->prepareToPlay (shared->getSampleRate(), 512);
    }

    /** Rising zero crossings per second of the rendered LFO over two seconds. */
    double measuredRate()
    {
        const auto rate = shared->getSampleRate();
        const int total = (int) (2.0 * rate);
        int crossings = 0;
        // Starting from zero means that a first sample at or above zero is not counted as a
        // crossing; a negative sample has to come first.
        float previous = 0.0f;

        // Whole blocks are rendered, so the span can run slightly past two seconds: at 48 kHz,
        // 96000 samples take 188 blocks, or 96256 samples.
        for (int pos = 0; pos < total; pos += 512)
        {
            lfo->renderBlock (512);
            const auto* samples = lfo->workBuffer.getReadPointer (0);
            for (int i = 0; i < 512; ++i)
            {
                if (previous < 0.0f && samples[i] >= 0.0f)
                    ++crossings;
                previous = samples[i];
            }
        }

        // Halving a whole count gives steps of 0.5 Hz, which is why the callers allow an error of
        // 0.5.
        return crossings / 2.0;
    }

    void useMeasures (float measures)
    {
        // The quantisation has to be switched on before the value is written, so that the number
        // is taken as measures and not as Hz. A failed ASSERT here leaves only this helper, and
        // the calling test goes on.
        auto* freq = lfo->getParam (WaveGenProcessor::freqParam);
        freq->setBeatQuantisation (1);
        ASSERT_EQ (freq->getUnits(), "meas");
        freq->setPlainValue (measures);
        lfo->updateFrequency();
    }

    // Members are destroyed in reverse order, so the LFO goes before the play head whose address
    // it was given.
    std::shared_ptr<MySharedData> shared;
    StoppedPlayHead hostPlayHead;
    std::unique_ptr<WaveGenProcessor> lfo;
};

TEST_F (LfoProcessor, RateInHz)
{
    lfo->getParam (WaveGenProcessor::freqParam)->setPlainValue (5.0f);
    lfo->updateFrequency();
    EXPECT_NEAR (lfo->getFrequencyHz(), 5.0, 1.0e-4);
    EXPECT_NEAR (measuredRate(), 5.0, 0.5);
}

TEST_F (LfoProcessor, RateInMeasuresFollowsTheSharedTempo)
{
    // At 120 BPM a 4/4 bar lasts 2 s, so a quarter of a measure is 0.5 s, or 2 Hz.
    useMeasures (0.25f);
    EXPECT_NEAR (lfo->getFrequencyHz(), 2.0, 1.0e-3);
    EXPECT_NEAR (measuredRate(), 2.0, 0.5);

    // A tempo change reaches the rate at the next block.
    shared->getPlayHead().setPosition (transportAt (60.0, 0.0, false));
    // The bar now lasts 4 s and a quarter of it 1 s. The rate is read with no updateFrequency call
    // and no block in between, so it has to come from the current shared tempo.
    EXPECT_NEAR (lfo->getFrequencyHz(), 1.0, 1.0e-3);
    EXPECT_NEAR (measuredRate(), 1.0, 0.5);
}

TEST_F (LfoProcessor, CarrierRateIsANote)
{
    lfo->configureAsCarrier();
    auto* freq = lfo->getParam (WaveGenProcessor::freqParam);
    ASSERT_EQ (freq->getUnits(), "semis");

    // With a range of -24 to 24 the value counts semitones from middle C, so 0 gives 261.63 Hz.
    freq->setRangeForMode ((int) ParameterValueObject::RangeMode::pitch, juce::NormalisableRange<float> (-24.0f, 24.0f));
    freq->setRange (-24.0f, 24.0f);
    freq->setPlainValue (0.0f);
    EXPECT_NEAR (lfo->getFrequencyHz(), 261.63, 0.01);

    // With a range of 0 to 127 the same parameter is read as a MIDI note number, so 69 is the A at
    // 440 Hz.
    freq->setRange (0.0f, 127.0f);
    freq->setPlainValue (69.0f);
    EXPECT_NEAR (lfo->getFrequencyHz(), 440.0, 0.01);
}

TEST_F (LfoProcessor, StartingTheTransportAlignsAMeasuresLfoWithTheBar)
{
    useMeasures (0.25f);
    // One block with the transport stopped comes first, so that the next block sees a change from
    // stopped to playing.
    lfo->renderBlock (512);

    // An eighth into a 4/4 bar: a quarter-measure LFO belongs at half a cycle. (A start moves
    // the phase forward by at most 15000 samples' worth, which this distance stays within.)
    shared->getPlayHead().setPosition (transportAt (120.0, 0.5, true));
    // The phase is put almost half a cycle away from the target, so a pass needs a real move. At
    // 48 kHz half a cycle at 2 Hz is 12000 samples.
    lfo->generator.setPhase (0.01f);
    lfo->renderBlock (64);

    // Position 0.5 is 0.5 / 4 = 0.125 of a bar, and 0.125 / 0.25 is half a cycle, or pi. The 64
    // rendered samples then add 64 increments.
    const double expected = juce::MathConstants<double>::pi + 64.0 * lfo->generator.getIncrement();
    EXPECT_NEAR (std::fmod ((double) lfo->generator.getPhase(), juce::MathConstants<double>::twoPi), expected,
                 4.0 * lfo->generator.getIncrement());
}

TEST_F (LfoProcessor, StartingTheTransportLeavesAnHzLfoAlone)
{
    lfo->getParam (WaveGenProcessor::freqParam)->setPlainValue (1.0f);
    lfo->renderBlock (512);
    const float before = lfo->generator.getPhase();

    // Half a bar in, an LFO that followed the bar would be moved; this one may only advance by the
    // 64 samples rendered.
    shared->getPlayHead().setPosition (transportAt (120.0, 2.0, true));
    lfo->renderBlock (64);
    EXPECT_NEAR (lfo->generator.getPhase(), before + 64.0f * lfo->generator.getIncrement(), 1.0e-3);
}

TEST_F (LfoProcessor, AmpZeroFadesOutOverOneBlockThenSilences)
{
    lfo->getParam (WaveGenProcessor::freqParam)->setPlainValue (10.0f);
    // At 48 kHz a block at 10 Hz advances the phase by about 0.67, so the fade begins near 1.67.
    // For a sine that is close to the peak, which keeps the first faded sample well clear of zero.
    lfo->generator.setPhase (1.0f);
    lfo->renderBlock (512);
    EXPECT_GT (lfo->workBuffer.getMagnitude (0, 0, 512), 0.1f);

    lfo->getParam (WaveGenProcessor::ampParam)->setPlainValue (0.0f);
    lfo->renderBlock (512);
    const auto* ramp = lfo->workBuffer.getReadPointer (0);
    EXPECT_GT (std::abs (ramp[0]), 0.1f);
    EXPECT_NEAR (ramp[511], 0.0f, 0.01f);

    // Once the fade is over the block must be exactly zero, not merely quiet.
    lfo->renderBlock (512);
    EXPECT_EQ (lfo->workBuffer.getMagnitude (0, 0, 512), 0.0f);
}

} // namespace
