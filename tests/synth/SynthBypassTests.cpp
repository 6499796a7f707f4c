// Under the host's bypass switch the host hands its buffer over as it is. The synth has no input,
// so whatever the buffer held (a host's stale memory: subnormals, NaNs, huge values) must not come
// back out: a bypassed instrument is silent, even with a note held. An effect passes its input on.

#include <gtest/gtest.h>

#include "core/MySharedData.h"
#include "effects/EffectTable.h"
#include "support/ProcessorWaits.h"
#include "synth/FervorSynthAP.h"

#include <cmath>
#include <limits>

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 64;

/** A buffer as a host may leave it: subnormals, non-numbers, huge and ordinary values. */
void fillWithStaleMemory (juce::AudioBuffer<float>& buffer)
{
    const float stale[] = { std::numeric_limits<float>::denorm_min(), 1.0e-40f, -3.0e-39f,
                            std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            1.0e30f, 0.5f, -0.25f };

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, stale[(size_t) (i + ch) % std::size (stale)]);
}
} // namespace

TEST (SynthBypass, BypassedSynthIsSilentWhateverTheHostBufferHeld)
{
    auto shared = getSharedData();
    auto synth = std::make_unique<FervorSynthAP>();
    synth->loadDefaultPreset = false;
    synth->setPlayHead (&shared->getPlayHead());
    synth->prepareToPlay (sampleRate, blockSize);
    ASSERT_TRUE (fervor::test::waitUntilIdle (*synth));

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 10);

    for (int block = 0; block < 10; ++block)
    {
        // Played, then bypassed, then played again: every block the host buffer starts stale.
        const bool bypassed = block >= 3 && block < 7;
        fillWithStaleMemory (buffer);
        {
            const juce::ScopedLock sl (synth->getCallbackLock());
            if (bypassed)
                synth->processBlockBypassed (buffer, midi);
            else
                synth->processBlock (buffer, midi);
        }
        midi.clear();

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
            {
                const auto v = buffer.getSample (ch, i);
                ASSERT_TRUE (std::isfinite (v)) << "block " << block << " channel " << ch << " sample " << i;
                ASSERT_NE (std::fpclassify (v), FP_SUBNORMAL) << "block " << block << " channel " << ch << " sample " << i;
                ASSERT_LE (std::abs (v), 1.0f);

                if (bypassed)
                    ASSERT_EQ (v, 0.0f) << "block " << block << " channel " << ch << " sample " << i;
            }
    }
}

TEST (SynthBypass, BypassedEffectPassesItsInputOn)
{
    auto shared = getSharedData();
    auto effect = EffectTable::begin()->make();
    effect->registerParameters();
    effect->prepareToPlay (sampleRate, blockSize);
    ASSERT_TRUE (fervor::test::waitUntilIdle (*effect));
    ASSERT_EQ (effect->getTotalNumInputChannels(), 2);

    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (ch, i, 0.25f * std::sin (0.05f * (float) (i + ch)));

    juce::AudioBuffer<float> input (buffer);
    juce::MidiBuffer midi;
    effect->processBlockBypassed (buffer, midi);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), input.getSample (ch, i)) << effect->getName();
}
