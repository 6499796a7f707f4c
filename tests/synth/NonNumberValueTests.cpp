// Values that are not numbers never enter a parameter: from the host (setValue) or through a saved
// state, NaN and the infinities are refused and the parameter keeps its value, for every parameter
// of the synth and of every built-in effect; an absurdly large value lands inside the range. The
// sound goes on throughout.

#include <gtest/gtest.h>

#include "core/MySharedData.h"
#include "effects/EffectTable.h"
#include "support/ProcessorWaits.h"
#include "synth/FervorSynthAP.h"

#include <cmath>
#include <limits>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

const float nonNumbers[] = { std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity() };

std::vector<float> valuesOf (InternalPlugin& p)
{
    std::vector<float> values;
    for (auto* param : p.getParameters())
        values.push_back (param->getValue());
    return values;
}

/** Renders one block (a held note for the synth) and returns its RMS; every sample must be finite. */
float renderBlock (InternalPlugin& p, const juce::MidiBuffer& midi = {})
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    buffer.clear();

    for (int ch = 0; ch < 2 && ! p.acceptsMidi(); ++ch)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (ch, i, 0.25f * std::sin (0.05f * (float) i));

    juce::MidiBuffer events (midi);
    {
        const juce::ScopedLock sl (p.getCallbackLock());
        p.processBlock (buffer, events);
    }

    double sum = 0.0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
        {
            const auto v = buffer.getSample (ch, i);
            EXPECT_TRUE (std::isfinite (v)) << p.getName() << " sample " << i;
            sum += (double) v * v;
        }

    return (float) std::sqrt (sum / (2.0 * blockSize));
}

/** Every saved parameter value in a state tree set to the given value. */
void poisonValues (juce::ValueTree tree, double bad)
{
    if (tree.hasProperty ("value"))
        tree.setProperty ("value", bad, nullptr);

    for (auto child : tree)
        poisonValues (child, bad);
}

void checkProcessor (InternalPlugin& p)
{
    SCOPED_TRACE (p.getName().toStdString());
    p.prepareToPlay (sampleRate, blockSize);
    ASSERT_TRUE (fervor::test::waitUntilIdle (p));

    juce::MidiBuffer noteOn;
    noteOn.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
    renderBlock (p, noteOn);
    const auto before = valuesOf (p);
    const auto& params = p.getParameters();

    // From the host.
    for (int i = 0; i < params.size(); ++i)
        for (auto bad : nonNumbers)
        {
            params[i]->setValue (bad);
            EXPECT_EQ (params[i]->getValue(), before[(size_t) i]) << params[i]->getName (30) << " after " << bad;
        }

    fervor::test::deliverParameterNotifications();
    EXPECT_EQ (valuesOf (p), before);
    const auto level = renderBlock (p);

    if (p.acceptsMidi() && p.getTotalNumInputChannels() == 0)
    {
        EXPECT_GT (level, 1.0e-4f) << "the held note goes on";
    }

    // Through a state.
    juce::MemoryBlock saved;
    p.getStateInformation (saved);

    for (auto bad : nonNumbers)
    {
        auto tree = juce::ValueTree::readFromData (saved.getData(), saved.getSize());
        ASSERT_TRUE (tree.isValid());
        poisonValues (tree, (double) bad);
        juce::MemoryBlock poisoned;
        {
            juce::MemoryOutputStream out (poisoned, false);
            tree.writeToStream (out);
        }

        p.setStateInformation (poisoned.getData(), (int) poisoned.getSize());
        ASSERT_TRUE (fervor::test::waitUntilIdle (p));
        EXPECT_EQ (valuesOf (p), before) << "state with " << bad;
        renderBlock (p);
    }

    // An absurd magnitude written as it is stored (a state's plain values are not clamped): the
    // audio stays finite.
    {
        auto tree = juce::ValueTree::readFromData (saved.getData(), saved.getSize());
        poisonValues (tree, 1.0e30);
        juce::MemoryBlock huge;
        {
            juce::MemoryOutputStream out (huge, false);
            tree.writeToStream (out);
        }

        p.setStateInformation (huge.getData(), (int) huge.getSize());
        ASSERT_TRUE (fervor::test::waitUntilIdle (p));

        for (int b = 0; b < 4; ++b)
            renderBlock (p);

        p.setStateInformation (saved.getData(), (int) saved.getSize());
        ASSERT_TRUE (fervor::test::waitUntilIdle (p));
    }

    // An absurd magnitude from the host lands inside the range, and the audio stays finite.
    for (int i = 0; i < params.size(); ++i)
    {
        params[i]->setValue (1.0e30f);
        const auto v = params[i]->getValue();
        EXPECT_TRUE (v >= 0.0f && v <= 1.0f) << params[i]->getName (30);
    }

    fervor::test::deliverParameterNotifications();
    for (int b = 0; b < 4; ++b)
        renderBlock (p);

    ASSERT_TRUE (fervor::test::waitUntilIdle (p));
}
} // namespace

TEST (NonNumberValues, SynthKeepsEveryParameterAndPlaysOn)
{
    auto shared = getSharedData();
    auto synth = std::make_unique<FervorSynthAP>();
    synth->loadDefaultPreset = false;
    synth->setPlayHead (&shared->getPlayHead());
    checkProcessor (*synth);
}

TEST (NonNumberValues, EveryBuiltInEffectKeepsEveryParameter)
{
    auto shared = getSharedData();

    for (const auto* entry = EffectTable::begin(); entry != EffectTable::end(); ++entry)
    {
        auto effect = entry->make();
        effect->registerParameters();
        checkProcessor (*effect);
    }
}
