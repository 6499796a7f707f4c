// How a slot runs its effect: at the rate and block size its chain was prepared with (also for
// effects loaded later and slots added later, whatever another instance in the process prepared),
// with host automation of its macros heard in the next block without a message loop, and without
// allocating on the audio path.

#include <gtest/gtest.h>

#include "FxrackTestSupport.h"
#include "effects/CompressorProcessor.h"
#include "effects/CompressorTestRig.h"
#include "fxrack/EffectFactory.h"
#include "support/AllocationCounter.h"

using fervor::test::pumpUntil;

namespace
{
constexpr int compressorId = 37;

/** Runs both channels of the input through the chain in blocks; returns channel 0 of the output. */
std::vector<float> runThrough (EffectsHost& chain, const std::vector<float>& input, int blockSize)
{
    std::vector<float> out;
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (size_t pos = 0; pos < input.size(); pos += (size_t) blockSize)
    {
        const auto n = (int) std::min ((size_t) blockSize, input.size() - pos);
        buffer.setSize (2, n, false, false, true);

        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, input.data() + pos, n);

        midi.clear();
        chain.process (buffer, midi);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
    }

    return out;
}

/** The compressor set up for a time-constant measurement: a plain detector on |x|. */
void makeTimingCompressor (CompressorProcessor& comp, float attackMs, float releaseMs)
{
    using Comp = CompressorProcessor;
    const std::pair<int, float> settings[] = {
        { Comp::filterEnabledParam, 0.0f }, { Comp::kneeParam, 0.0f },      { Comp::lookaheadParam, 0.0f },
        { Comp::thresholdParam, -40.0f },   { Comp::ratioParam, 0.5f },     { Comp::windowParam, 1.0f },
        { Comp::attackParam, attackMs },    { Comp::releaseParam, releaseMs },
    };

    for (const auto& [index, plain] : settings)
        comp.getParam (index)->setPlainValue (plain);
}

enum class Loading { intoAPreparedSlot, intoASlotAddedLater, chosenFromTheList };

struct RateCase
{
    const char* what;
    Loading loading;
};
} // namespace

TEST (SlotParameterPath, ASlotPreparesItsEffectAtItsChainsRateWhateverElseWasPreparedLast)
{
    auto shared = getSharedData();
    ASSERT_TRUE (isInternalEffectAvailable (compressorId));

    const RateCase cases[] = {
        { "set into a slot that was prepared", Loading::intoAPreparedSlot },
        { "set into a slot added after the prepare", Loading::intoASlotAddedLater },
        { "chosen from the effect list", Loading::chosenFromTheList },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        constexpr double rate = 96000.0;
        constexpr int blockSize = 256;

        EffectsHost chain;
        chain.prepare (rate, blockSize);

        // Another instance in the process, prepared afterwards at another rate, as a second
        // top-level processor would be.
        EffectsHost other;
        other.getSlot (0)->setProcessor (std::make_unique<CompressorProcessor>());
        other.prepare (44100.0, 512);
        shared->setDeviceSetupRateAndBlockSize (44100.0, 512);

        const auto slotIndex = c.loading == Loading::intoASlotAddedLater ? 2 : 0;
        auto slot = chain.getSlot (slotIndex);

        if (c.loading == Loading::chosenFromTheList)
            slot->setDescription (fervor::test::builtInDescription (*shared, compressorId), true);
        else
            slot->setProcessor (std::make_unique<CompressorProcessor>());

        ASSERT_TRUE (pumpUntil ([&] { return chain.getEffectProcessor (slotIndex) != nullptr; }));
        auto* comp = dynamic_cast<CompressorProcessor*> (chain.getEffectProcessor (slotIndex));
        ASSERT_NE (comp, nullptr);
        EXPECT_EQ (comp->getSampleRate(), rate);
        EXPECT_EQ (comp->getBlockSize(), blockSize);
        EXPECT_EQ (other.getEffectProcessor (0)->getSampleRate(), 44100.0);

        // Measured: the hosted compressor's attack and release keep time at the chain's rate.
        ASSERT_TRUE (pumpUntil ([&] { return ! comp->isBusy(); }));
        constexpr float attackMs = 10.0f, releaseMs = 100.0f, low = 0.005f, high = 0.5f;
        makeTimingCompressor (*comp, attackMs, releaseMs);

        std::vector<float> in ((size_t) (rate * 2.0), low);
        const auto stepUp = (int) (rate * 1.0), stepDown = (int) (rate * 1.5);
        std::fill (in.begin() + stepUp, in.begin() + stepDown, high);

        const auto out = runThrough (chain, in, blockSize);
        const auto env = fervor::test::envelopeFromGain (out, in, -40.0f, 0.5f);
        const auto attack = fervor::test::timeConstantSamples (env, stepUp, low, high);
        const auto release = fervor::test::timeConstantSamples (env, stepDown, high, low);

        EXPECT_NEAR (attack / rate * 1000.0, attackMs, attackMs * 0.05);
        EXPECT_NEAR (release / rate * 1000.0, releaseMs, releaseMs * 0.05);
    }
}

TEST (SlotParameterPath, AutomatingAHostedPluginsMacroIsHeardInTheNextBlockWithoutAMessageLoop)
{
    auto shared = getSharedData();
    const auto fixture = fervor::test::scanFixturePlugin (*shared);
    ASSERT_EQ (fixture.name, "FxrackFixture");

    EffectsHost chain;
    chain.prepare (44100.0, 64);
    auto slot = chain.getSlot (0);
    slot->setDescription (fixture, true);
    ASSERT_TRUE (pumpUntil ([&] { return chain.getEffectProcessor (0) != nullptr; }, 10000));
    EXPECT_EQ (chain.getEffectProcessor (0)->getSampleRate(), 44100.0);

    // Past the slot's fade-in, at the plug-in's 0 dB.
    const auto settled = fervor::test::runDc (chain, 2048);
    ASSERT_NEAR (settled.back(), 1.0f, 1.0e-4f);

    // From here on no message is delivered: each host move is heard in the very next block.
    auto* gainMacro = slot->getParam (0);
    ASSERT_EQ (gainMacro->getName (100), "Gain");

    for (const auto db : { -12.0f, -24.0f, 6.0f, 0.0f })
    {
        SCOPED_TRACE (db);
        gainMacro->setValue ((db + 24.0f) / 30.0f);
        const auto block = fervor::test::runDc (chain, 64);
        const auto expected = std::pow (10.0f, db / 20.0f);

        for (auto v : block)
            ASSERT_NEAR (v, expected, 1.0e-3f * expected);
    }
}

TEST (SlotParameterPath, AChainWithAutomatedBuiltInEffectsAllocatesNothing)
{
    EffectsHost chain;
    chain.getSlot (1);
    auto owned = std::make_unique<CompressorProcessor>();
    auto* comp = owned.get();
    chain.getSlot (0)->setProcessor (std::move (owned));
    chain.getSlot (1)->setProcessor (std::make_unique<fervor::test::InvertingEffect>());
    chain.prepare (48000.0, 256);
    ASSERT_TRUE (pumpUntil ([&] { return ! comp->isBusy(); }));

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    midi.ensureSize (1024);
    auto slot = chain.getSlot (0);

    const auto runBlock = [&] (int block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                buffer.setSample (ch, i, 0.6f * std::sin ((float) (block * 256 + i) * 0.03f));

        // Host automation through the slot's macros, which follow the compressor's parameters.
        slot->getParam (1)->setValue ((float) (block % 13) / 13.0f);   // threshold
        slot->getParam (2)->setValue ((float) (block % 5) / 5.0f);     // ratio
        chain.getMixParam().setValue (block % 20 < 10 ? 1.0f : 0.6f);

        midi.clear();
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, block % 128), 3);
        chain.process (buffer, midi);
    };

    EXPECT_EQ (fervor::test::allocationsAfterWarmUp (runBlock), 0);
}
