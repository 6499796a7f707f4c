// An effect chosen from a slot's menu arrives switched on: the next blocks through the chain are
// the effect's sound, not the input.

#include <gtest/gtest.h>

#include "FxrackTestSupport.h"
#include "fxrack/PluginReferencer.h"
#include "support/ProcessorWaits.h"

#include <cmath>
#include <set>

using fervor::test::pumpUntil;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 256;

/** A loud two-tone test signal with a little noise: it crosses every effect's threshold. */
std::vector<float> testSignal (int numSamples)
{
    juce::Random random (36);
    std::vector<float> signal ((size_t) numSamples);

    for (int i = 0; i < numSamples; ++i)
        signal[(size_t) i] = 0.5f * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * i / rate)
                             + 0.3f * std::sin (2.0 * juce::MathConstants<double>::pi * 3300.0 * i / rate)
                             + 0.1f * (random.nextFloat() * 2.0f - 1.0f);

    return signal;
}

/** The largest difference between the chain's output and its input over the signal. */
float largestChange (EffectsHost& chain, const std::vector<float>& input)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    float largest = 0.0f;

    for (size_t pos = 0; pos + blockSize <= input.size(); pos += blockSize)
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, input.data() + pos, blockSize);

        midi.clear();
        chain.process (buffer, midi);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                largest = std::max (largest, std::abs (buffer.getSample (ch, i) - input[pos + (size_t) i]));
    }

    return largest;
}
} // namespace

TEST (SlotMenuChoice, EveryEffectTheMenuOffersIsHeardAtOnce)
{
    auto shared = getSharedData();
    shared->addBuiltInEffects();

    // Neutral at their defaults: the gain at 0 dB and the equalisers flat; the glitch machine
    // plays nothing until steps are set, the stutter nothing until it has recorded a bar.
    const std::set<juce::String> neutral { "Gain", "MultiBand EQ", "Graphic Equalizer", "Glitch Machine", "Stutter" };

    const auto effects = shared->getEffectPluginList();
    const auto input = testSignal ((int) rate / 2);
    int heard = 0;

    for (int index = 0; index < effects.size(); ++index)
    {
        const auto& description = effects.getReference (index);

        if (description.pluginFormatName != "custom" || neutral.count (description.name) > 0)
            continue;

        SCOPED_TRACE (description.name.toStdString());

        EffectsHost chain;
        chain.prepare (rate, blockSize);
        auto slot = chain.getSlot (0);
        slot->chooseFromMenu (PluginReferencer::firstEffectMenuId + index);

        ASSERT_TRUE (pumpUntil ([&] { return chain.getEffectProcessor (0) != nullptr; }));
        auto* effect = dynamic_cast<InternalPlugin*> (chain.getEffectProcessor (0));
        ASSERT_NE (effect, nullptr);
        ASSERT_TRUE (fervor::test::waitUntilIdle (*effect));

        EXPECT_NE (slot->getEffect().getEnabledParam().getPlainValue(), 0.0f) << "the slot is switched on";
        EXPECT_GT (largestChange (chain, input), 1.0e-3f) << "the effect changes the signal";
        ++heard;
    }

    EXPECT_GE (heard, 15) << "the built-in effects the menu offers";
}
