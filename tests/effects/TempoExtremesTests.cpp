// The tempo-synced effects (delay, vibrato, stutter, tremolo, chance gate) at the edges of the
// transport: 20 and 999 bpm, bars of 4 and 16 beats, every setting in measures at the bottom and
// the top of its range. Under the sanitizer build any read or write outside a ring fails the run;
// the sound stays finite and bounded, and the audio thread allocates nothing while the tempo
// jumps between extremes.

#include "ModulatedEffectRig.h"
#include "support/AllocationCounter.h"

#include "effects/DelayProcessor.h"
#include "effects/GaterProcessor.h"
#include "effects/StutterProcessor.h"
#include "effects/TremoloProcessor.h"
#include "effects/VibratoProcessor.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using namespace fervor::test;

struct TempoCase
{
    const char* name;
    std::unique_ptr<InternalPlugin> (*make)();
};

std::unique_ptr<InternalPlugin> makeDelay()
{
    auto delay = std::make_unique<DelayProcessor>();
    for (int line = 0; line < DelayProcessor::numLines; ++line)
        delay->getParam (DelayProcessor::lineIndex (line, DelayProcessor::feedbackParam))->setPlainValue (90.0f);
    return delay;
}

std::unique_ptr<InternalPlugin> makeStutter()
{
    auto stutter = std::make_unique<StutterProcessor>();
    stutter->getParam (StutterProcessor::moveIndex)->setPlainValue (-4.0f);
    stutter->getParam (StutterProcessor::freqIndex)->setPlainValue (24.0f);
    stutter->levelMatch = true;
    return stutter;
}

std::unique_ptr<InternalPlugin> makeGate()
{
    auto gate = std::make_unique<GaterProcessor>();
    for (int step = 0; step < ChanceSequence::numSteps; ++step)
        gate->sequence.setProbability (step, 0.5f);
    return gate;
}

template <typename Effect>
std::unique_ptr<InternalPlugin> make() { return std::make_unique<Effect>(); }

const TempoCase tempoCases[] = {
    { "Delay", makeDelay },
    { "Vibrato", make<VibratoProcessor> },
    { "Stutter", makeStutter },
    { "Tremolo", make<TremoloProcessor> },
    { "Chance Gate", makeGate },
};

/** Every parameter counted in measures at one end of its range. */
void setMeasuresTo (InternalPlugin& effect, float normalised)
{
    for (int i = 0; i < effect.getNumParams(); ++i)
        if (auto* p = effect.getParam (i); p->getUnits() == "meas")
            p->setNormalisedValue (normalised, false, 0.0);
}

TEST (TempoExtremes, EveryLengthStaysInsideItsBuffersAtExtremeTempi)
{
    for (const auto& c : tempoCases)
        for (const double bpm : { 20.0, 999.0 })
            for (const int beats : { 4, 16 })
                for (const float end : { 0.0f, 1.0f })
                {
                    SCOPED_TRACE (testing::Message() << c.name << " at " << bpm << " bpm, " << beats << " beats, measures at " << end);
                    auto effect = c.make();
                    setMeasuresTo (*effect, end);
                    EffectRig rig (*effect, 48000.0, 480, bpm);
                    rig.numerator = beats;

                    // A start at a late song position, and a stutter grain cut mid-run.
                    rig.samplesPlayed = 48000 * 37 + 123;
                    rig.beforeBlock = [&] (int pos)
                    {
                        if (pos == 480 * 20)
                            if (auto* stutter = dynamic_cast<StutterProcessor*> (effect.get()))
                                hostSetPlain (*stutter, StutterProcessor::positionIndex, 61.0f);
                    };

                    const auto out = rig.run ({ whiteNoise (48000, 11, 0.5f), whiteNoise (48000, 12, 0.5f) });

                    for (const auto& channel : out)
                        for (const auto v : channel)
                            ASSERT_TRUE (std::isfinite (v) && std::abs (v) <= 60.0f);
                }
}

TEST (TempoExtremes, TheAudioThreadAllocatesNothingWhileTheTempoJumps)
{
    for (const auto& c : tempoCases)
    {
        SCOPED_TRACE (c.name);
        auto effect = c.make();
        EffectRig rig (*effect, 48000.0, 512, 120.0);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        const auto noise = whiteNoise (512, 9, 0.3f);

        const auto runBlock = [&] (int block)
        {
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, noise.data(), 512);

            rig.tempo = block % 3 == 0 ? 20.0 : block % 3 == 1 ? 999.0 : 133.0;
            rig.numerator = block % 5 == 0 ? 7 : 4;
            rig.moveTransport();
            effect->processBlock (buffer, midi);
            rig.samplesPlayed += 512;
        };

        int allocations = -1;
        std::thread audio ([&] { allocations = allocationsAfterWarmUp (runBlock); });
        audio.join();
        EXPECT_EQ (allocations, 0);
    }
}
} // namespace
