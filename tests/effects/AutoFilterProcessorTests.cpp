// The filter stage as an embedded processor: silence without a play head, filtering at "Freq",
// the nine filter types and their slots, the modulation input, the saved "filterType", mono
// blocks and the "Res" listener.

#include "support/dsp/FilterMeasurement.h"
#include "support/TestHelpers.h"

#include "core/MySharedData.h"
#include "effects/AutoFilterProcessor.h"

#include <gtest/gtest.h>

namespace
{
using namespace fervor::test;

// Sends sines, noise or silence through an AutoFilterProcessor block by block, then checks the
// sound that comes out or the cutoff and design the stage holds afterwards. The fixture builds a
// new stage per test with its LFO amount at 0, so the cutoff rests at "Freq" until a test sets the
// LFO or the modulation input. The stage needs a play head and a prepareToPlay call before it
// gives sound, and this play head reports a steady 120 BPM in 4/4. The block size tests stand
// apart from the fixture, because they compare several fresh stages with one another.
class FixedPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        // Tempo and time signature are the two fields filled in. The optional song positions stay
        // empty and the playing flag stays false, so nothing tested here relies on a running
        // transport.
        PositionInfo info;
        info.setBpm (120.0);
        info.setTimeSignature (TimeSignature { 4, 4 });
        return info;
    }
};

constexpr double sampleRate = 44100.0;
constexpr int blockSize = 512;

/** Runs a mono signal through the stage on as many channels as asked, block by block; returns
    channel 0. */
std::vector<float> runThrough (AutoFilterProcessor& stage, const std::vector<float>& input, int numChannels = 2)
{
    std::vector<float> out (input.size());
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    juce::MidiBuffer midi;

    for (size_t pos = 0; pos < input.size(); pos += blockSize)
    {
        // The last block carries what is left: 44100 samples make 86 blocks of 512 and one of 68.
        const int n = (int) std::min ((size_t) blockSize, input.size() - pos);
        // The buffer takes the exact block length, since processBlock works on as many samples as
        // the buffer reports. The last argument lets a shorter block reuse the memory already
        // held.
        buffer.setSize (numChannels, n, false, false, true);

        // The stage overwrites the buffer in place, so the input is copied in again for each
        // block. Nothing is reset here: filter memory and glides carry on from the previous call.
        for (int ch = 0; ch < numChannels; ++ch)
            buffer.copyFrom (ch, 0, input.data() + pos, n);

        stage.processBlock (buffer, midi);
        std::copy (buffer.getReadPointer (0), buffer.getReadPointer (0) + n, out.begin() + (long) pos);
    }

    return out;
}

/** Gain in dB of a sine through the stage, measured on the second half of one second. */
double gainDbAt (AutoFilterProcessor& stage, double frequency, int numChannels = 2)
{
    const int total = (int) sampleRate;
    const auto input = makeSine (frequency, sampleRate, total);
    const auto output = runThrough (stage, input, numChannels);
    // Skipping the first 22050 samples leaves the filter's start-up and any glide to a new cutoff
    // out of the measurement. Dividing by the input's own level makes an unchanged sine read 0 dB,
    // whatever its amplitude.
    return toDb (rms (output, total / 2, total / 2) / rms (input, total / 2, total / 2));
}

class AutoFilterStage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        stage = std::make_unique<AutoFilterProcessor>();
        // With the LFO left on, the cutoff would move from block to block and the fixed
        // expectations below would not hold.
        stage->getParam (AutoFilterProcessor::lfoAmpIndex)->setPlainValue (0.0f);
    }

    void prepareWithPlayHead()
    {
        stage->setPlayHead (&playHead);
        stage->prepareToPlay (sampleRate, blockSize);
    }

    /** The cutoff the running design has (sweep and modulation included). */
    double cutoffSlot() const { return stage->getAppliedCutoff(); }

    /** Slot 2 as "Res" sets it through the design's own conversion. */
    double resSlotFor (const Dsp::Filter& design) const
    {
        // The conversion depends on the design, so the expected value has to be worked out for the
        // filter being checked, not once for all types.
        return AutoFilterProcessor::resToNative (design, stage->getParam (AutoFilterProcessor::resIndex)->getNormalisedValue());
    }

    // Declared before the stage so that it is destroyed after it: the stage keeps a plain pointer
    // to the play head and does not own it.
    FixedPlayHead playHead;
    std::unique_ptr<AutoFilterProcessor> stage;
};

TEST_F (AutoFilterStage, SilentWithoutPlayHeadThenFilters)
{
    stage->prepareToPlay (sampleRate, blockSize);
    const auto input = makeSine (200.0, sampleRate, 4096);

    for (auto v : runThrough (*stage, input))
        ASSERT_EQ (v, 0.0f);

    // The same stage is used again, so the play head is what separates silence from sound. The
    // first 2048 samples are left out of the level check.
    stage->setPlayHead (&playHead);
    stage->prepareToPlay (sampleRate, blockSize);
    EXPECT_GT (rms (runThrough (*stage, input), 2048, 2048), 0.3);
}

TEST_F (AutoFilterStage, StartsAsLowPassAtFreqWithResAsQ)
{
    prepareWithPlayHead();

    EXPECT_EQ (stage->getFilterType(), AutoFilterProcessor::lowPass);
    EXPECT_EQ (stage->getFilter()->getName(), "RBJ Low Pass");
    // Slot 0 of a design holds the sample rate, slot 1 the cutoff in Hz and slot 2 the converted
    // "Res".
    EXPECT_NEAR (stage->getFilter()->getParam (1), 8000.1, 0.5);
    EXPECT_NEAR (stage->getFilter()->getParam (2), resSlotFor (*stage->getFilter()), 1.0e-9);
    EXPECT_EQ (stage->getName(), "AutoFilter");
    EXPECT_EQ (stage->getNumParams(), 8);
    EXPECT_EQ (stage->getParam (AutoFilterProcessor::lfoAmpIndex)->getName (20), "LFO %");
}

TEST_F (AutoFilterStage, LowPassPassesLowsAndCutsHighsAtFreq)
{
    prepareWithPlayHead();
    stage->getParam (AutoFilterProcessor::freqIndex)->setPlainValue (1000.0f);

    EXPECT_NEAR (gainDbAt (*stage, 100.0), 0.0, 0.3);
    // 8000 Hz lies three octaves above the cutoff. A second-order low pass falls by about 12 dB
    // per octave, so roughly -36 dB is expected and -30 leaves some room.
    EXPECT_LT (gainDbAt (*stage, 8000.0), -30.0);
    EXPECT_NEAR (cutoffSlot(), 1000.0, 1.0);
}

TEST_F (AutoFilterStage, MonoBlocksAreFilteredOnTheirOneChannel)
{
    prepareWithPlayHead();
    stage->getParam (AutoFilterProcessor::freqIndex)->setPlainValue (1000.0f);

    EXPECT_NEAR (gainDbAt (*stage, 100.0, 1), 0.0, 0.3);
    EXPECT_LT (gainDbAt (*stage, 8000.0, 1), -30.0);
}

TEST_F (AutoFilterStage, ModulationInputOffsetsTheCutoffAndIsClamped)
{
    prepareWithPlayHead();
    stage->getParam (AutoFilterProcessor::freqIndex)->setPlainValue (500.0f);
    // A block has to run before the applied cutoff is read, because the sweep and the modulation
    // input are worked out during processing. Silence will do, as the sound is not checked.
    runThrough (*stage, std::vector<float> (blockSize, 0.0f));
    EXPECT_NEAR (cutoffSlot(), 500.0, 1.0);

    // "Freq" stays at 500 Hz throughout. An offset of 2 must stop at the upper limit of 20000 Hz,
    // and -2 further down at the lower limit of 20 Hz.
    stage->modulationInput = 2.0f;
    runThrough (*stage, std::vector<float> (blockSize, 0.0f));
    EXPECT_NEAR (cutoffSlot(), 20000.0, 1.0);

    stage->modulationInput = -2.0f;
    runThrough (*stage, std::vector<float> (blockSize, 0.0f));
    EXPECT_NEAR (cutoffSlot(), 20.0, 0.1);
}

TEST_F (AutoFilterStage, EachTypeInstallsItsDesignWithFreqAndRes)
{
    prepareWithPlayHead();
    stage->getParam (AutoFilterProcessor::freqIndex)->setPlainValue (3000.0f);
    // Both values are set before the type changes and no block runs before the checks, so
    // setFilterType itself has to hand them to the new design.
    stage->getParam (AutoFilterProcessor::resIndex)->setNormalisedValue (0.8f, true, 0.0);

    struct Case { int type; const char* name; };
    const std::vector<Case> cases {
        { 1, "RBJ Low Pass" },     { 2, "RBJ High Pass" },   { 3, "RBJ Band Pass 1" },
        { 4, "RBJ Band Pass 2" },  { 5, "RBJ Band Stop" },   { 6, "RBJ Low Shelf" },
        { 7, "RBJ High Shelf" },   { 8, "RBJ Band Shelf" },  { 9, "RBJ All Pass" },
    };

    for (const auto& c : cases)
    {
        stage->setFilterType (c.type);
        // Held to the end of the loop pass, because f is a bare pointer to a design that a type
        // change can replace.
        const juce::ScopedLock sl (stage->getFilterLock());
        auto* f = stage->getFilter();

        EXPECT_EQ (stage->getFilterType(), c.type);
        EXPECT_EQ (f->getName(), c.name);
        EXPECT_NEAR (f->getParam (1), 3000.0, 0.5) << c.name;
        EXPECT_DOUBLE_EQ (f->getParam (0), stage->getSampleRate()) << c.name;
        EXPECT_DOUBLE_EQ (f->getParam (2), resSlotFor (*f)) << c.name;
    }

    // A type outside 1..9 is stored but keeps the design.
    stage->setFilterType (AutoFilterProcessor::bandStop);
    stage->setFilterType (12);
    EXPECT_EQ (stage->getFilterType(), 12);
    EXPECT_EQ (stage->getFilter()->getName(), "RBJ Band Stop");
}

TEST_F (AutoFilterStage, ResMeansTheSameOnEveryPathForEveryDesign)
{
    // "Res" reaches slot 2 through the design's conversion whether it arrives as a host change,
    // with a type change or with a state load: the audio matches a reference design built that way.
    prepareWithPlayHead();
    stage->lfo.enabledParam.setPlainValue (0.0f);
    stage->getParam (AutoFilterProcessor::freqIndex)->setPlainValue (2000.0f);
    const auto input = makeNoise (8192, 99);

    for (int type = AutoFilterProcessor::lowPass; type <= AutoFilterProcessor::allPass; ++type)
    {
        for (const auto res : { 0.1f, 0.9f })
        {
            // The reference gets its slots written directly, without the stage's parameters or
            // glides, so it shows what the settled stage should sound like.
            auto reference = AutoFilterProcessor::createDesign (type, 1);
            reference->setParam (0, sampleRate);
            reference->setParam (1, 2000.0);
            reference->setParam (2, AutoFilterProcessor::resToNative (*reference, res));

            auto measure = [&] (const char* path)
            {
                // The order matters: the silence lets glides run out first, then reset clears the
                // filter memory, so stage and reference both start from rest with settled
                // coefficients. A glide still under way would show up as a difference in the
                // noise.
                runThrough (*stage, std::vector<float> (4 * AutoFilterProcessor::transitionSamples, 0.0f));   // glides settle
                stage->reset();
                auto expected = replicate (input, 2);
                reference->reset();
                processInBlocks (*reference, expected, blockSize);
                const auto got = runThrough (*stage, input);

                double worst = 0.0;
                // The first 16 samples are not compared; after them the largest single deviation
                // counts.
                for (size_t i = 16; i < got.size(); ++i)
                    worst = std::max (worst, (double) std::abs (got[i] - expected[0][i]));

                EXPECT_LT (worst, 1.0e-4) << "type " << type << ", res " << res << ", " << path;
            };

            // A host change (no listener, no message loop), then a type change, then a state load.
            stage->getParam (AutoFilterProcessor::resIndex)->setValue (res);
            stage->setFilterType (type);
            measure ("after a host change and a type change");

            juce::MemoryBlock chunk;
            stage->getStateInformation (chunk);
            // Type and "Res" are moved away from the saved values, so the load has to bring both
            // back. Type 1 becomes 2 and any other becomes 1, and 0.5 differs from both tested
            // "Res" values.
            stage->setFilterType (type == 1 ? 2 : 1);
            stage->getParam (AutoFilterProcessor::resIndex)->setValue (0.5f);
            stage->setStateInformation (chunk.getData(), (int) chunk.getSize());
            // The load may finish later through the message loop, so measuring waits until the
            // stage is no longer busy.
            ASSERT_TRUE (pumpUntil ([&] { return ! stage->isBusy(); }));
            measure ("after a state load");
        }
    }
}

TEST_F (AutoFilterStage, FilterTypeTravelsInTheExtraState)
{
    stage->setFilterType (AutoFilterProcessor::highShelf);
    juce::ValueTree saved ("state");
    stage->saveExtraState (saved);

    EXPECT_EQ ((int) saved.getProperty ("filterType"), AutoFilterProcessor::highShelf);
    ASSERT_GT (saved.getNumChildren(), 0);
    EXPECT_EQ (saved.getChild (0).getType(), stage->lfo.getStateType());

    AutoFilterProcessor restored;
    restored.loadExtraState (saved);
    EXPECT_EQ (restored.getFilterType(), AutoFilterProcessor::highShelf);
    EXPECT_EQ (restored.getFilter()->getName(), "RBJ High Shelf");

    // A state without "filterType" falls back to the low pass. The high shelf loaded just before
    // shows that the old type is not simply kept.
    restored.loadExtraState (juce::ValueTree ("state"));
    EXPECT_EQ (restored.getFilterType(), AutoFilterProcessor::lowPass);
}

} // namespace

namespace
{
TEST_F (AutoFilterStage, LfoSweepsTheCutoffOncePerBlockAroundFreq)
{
    prepareWithPlayHead();
    auto* freq = stage->getParam (AutoFilterProcessor::freqIndex);
    freq->setPlainValue (1000.0f);
    stage->getParam (AutoFilterProcessor::lfoAmpIndex)->setPlainValue (100.0f);
    stage->getParam (AutoFilterProcessor::lfoFreqIndex)->setPlainValue (2.0f);

    // Two LFO cycles at 2 Hz, one cutoff per block.
    double lowest = 1.0e9, highest = 0.0;
    // 86 blocks of 512 samples last just under one second, which gives about 43 cutoff readings
    // per LFO cycle.
    for (int block = 0; block < (int) sampleRate / blockSize; ++block)
    {
        runThrough (*stage, std::vector<float> (blockSize, 0.0f));
        lowest = std::min (lowest, cutoffSlot());
        highest = std::max (highest, cutoffSlot());
    }

    // The sweep spans 0.3 of the normalised range either side of "Freq".
    const double centre = freq->getNormalisedValue();
    // The limits are taken in the normalised range and then converted, since equal steps there
    // need not be equal in Hz. This works while "Freq" sits between 0.3 and 0.7 of its range, so
    // that neither limit leaves it.
    EXPECT_NEAR (lowest, freq->convertFrom0to1 ((float) (centre - 0.3)), lowest * 0.05);
    EXPECT_NEAR (highest, freq->convertFrom0to1 ((float) (centre + 0.3)), highest * 0.05);
}

TEST_F (AutoFilterStage, TinyFreqMovesDoNotRewriteTheCutoff)
{
    prepareWithPlayHead();
    auto* freq = stage->getParam (AutoFilterProcessor::freqIndex);
    freq->setPlainValue (1000.0f);
    runThrough (*stage, std::vector<float> (blockSize, 0.0f));
    const double before = cutoffSlot();

    // The block-rate sweep leaves the design alone while the cutoff moves by 0.01 Hz or less.
    freq->setPlainValue (1000.005f);
    runThrough (*stage, std::vector<float> (blockSize, 0.0f));
    // Compared exactly, because a tolerance would hide a rewrite by 0.005 Hz.
    EXPECT_EQ (cutoffSlot(), before);

    freq->setPlainValue (1001.0f);
    runThrough (*stage, std::vector<float> (blockSize, 0.0f));
    EXPECT_NEAR (cutoffSlot(), 1001.0, 0.01);
}
} // namespace

namespace
{

class AutoFilterBlockSizes : public ::testing::TestWithParam<double> {};

TEST_P (AutoFilterBlockSizes, SteadyCutoffGivesTheSameSoundForEveryBlockSize)
{
    const double rate = GetParam();
    FixedPlayHead playHead;
    // 15360 divides evenly by 64, 480 and 512; the extra 333 samples force a short last block, of
    // 13 samples at size 64 and 333 at the other two.
    const auto input = makeNoise (15360 + 333);

    auto render = [&] (int block)
    {
        AutoFilterProcessor stage;
        // The LFO moves the cutoff once per block, so with it on the result would depend on the
        // block size.
        stage.getParam (AutoFilterProcessor::lfoAmpIndex)->setPlainValue (0.0f);
        stage.getParam (AutoFilterProcessor::freqIndex)->setPlainValue (1200.0f);
        stage.setPlayHead (&playHead);
        stage.prepareToPlay (rate, block);

        std::vector<float> out;
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;

        for (size_t pos = 0; pos < input.size(); pos += (size_t) block)
        {
            const int n = (int) std::min ((size_t) block, input.size() - pos);
            buffer.setSize (2, n, false, false, true);
            buffer.copyFrom (0, 0, input.data() + pos, n);
            buffer.copyFrom (1, 0, input.data() + pos, n);
            stage.processBlock (buffer, midi);
            // Channel 1 is collected here, whereas runThrough returns channel 0.
            out.insert (out.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + n);
        }

        return out;
    };

    const auto reference = render (512);
    // The vectors must match sample for sample with no tolerance, so filter state has to carry
    // over block borders exactly.
    for (int block : { 1, 64, 480 })
        EXPECT_EQ (render (block), reference) << "block size " << block << " at " << rate << " Hz";
}

// Test names may not contain a dot, so the rate is cast to int before it becomes text.
INSTANTIATE_TEST_SUITE_P (SampleRates, AutoFilterBlockSizes, ::testing::Values (44100.0, 48000.0, 96000.0),
                          [] (const auto& info) { return std::to_string ((int) info.param); });
} // namespace
