// Runs the state chunk fuzz entry in CI for a bounded time: a fixed seed corpus, then a few
// thousand random and mutated inputs from a fixed seed. Afterwards the processor still works.

#include <gtest/gtest.h>

#include "../fuzz/StateChunkFuzzEntry.h"
#include "support/TestHelpers.h"

namespace
{
std::vector<juce::MemoryBlock> seedCorpus()
{
    std::vector<juce::MemoryBlock> seeds;

    fervor::test::InternalPluginTestProcessor source;
    source.param (fervor::test::InternalPluginTestProcessor::gainIndex).getValueObject()->setValue (3.0f);
    source.metaTree.setProperty ("name", "Seed", nullptr);
    source.metaTree.getOrCreateChildWithName ("asset", nullptr).setProperty ("id", 7, nullptr);

    juce::MemoryBlock session;
    source.getStateInformation (session);
    seeds.push_back (session);

    juce::MemoryBlock preset;
    {
        juce::MemoryOutputStream out (preset, false);
        source.getState (false).writeToStream (out);
    }
    seeds.push_back (preset);

    juce::MemoryBlock xml;
    {
        const auto element = source.getState (true).createXml();
        juce::AudioProcessor::copyXmlToBinary (*element, xml);
    }
    seeds.push_back (xml);

    // A tree with every kind of property value.
    juce::ValueTree values ("Values");
    values.setProperty ("int", 5, nullptr);
    values.setProperty ("int64", (juce::int64) 1 << 40, nullptr);
    values.setProperty ("double", 0.25, nullptr);
    values.setProperty ("bool", true, nullptr);
    values.setProperty ("text", "words", nullptr);
    values.setProperty ("blob", juce::MemoryBlock ("abc", 3), nullptr);
    values.setProperty ("array", juce::Array<juce::var> { 1, "two", juce::Array<juce::var> { 3.0 } }, nullptr);
    values.appendChild (juce::ValueTree ("Child"), nullptr);
    juce::MemoryBlock valueBlock;
    {
        juce::MemoryOutputStream out (valueBlock, false);
        values.writeToStream (out);
    }
    seeds.push_back (valueBlock);

    // An XML chunk whose document type declares entities that expand into each other.
    juce::MemoryBlock entityCycle;
    {
        const juce::String text (fervor::fuzz::xmlEntityCycle);
        juce::MemoryOutputStream out (entityCycle, false);
        out.write ("VC2!", 4);
        out.writeInt ((int) text.getNumBytesAsUTF8() + 1);
        out.write (text.toRawUTF8(), text.getNumBytesAsUTF8() + 1);
    }
    seeds.push_back (entityCycle);

    seeds.emplace_back ("VC2!\0\0\0\0", 8);
    seeds.emplace_back ("VC2!\x64\0\0\0<a b=\"1\"/>", 18);
    seeds.emplace_back();
    return seeds;
}

void feed (const juce::MemoryBlock& input)
{
    EXPECT_TRUE (fuzzStateChunk (static_cast<const uint8_t*> (input.getData()), input.getSize()));
}
} // namespace

TEST (InternalPluginStateChunkFuzz, SeedsRandomAndMutatedInputsNeverBreakTheProcessor)
{
    const auto seeds = seedCorpus();
    auto& processor = fervor::fuzz::stateChunkFuzzProcessor();

    for (const auto& seed : seeds)
        feed (seed);

    juce::Random random (0x5eed);

    for (int i = 0; i < 3000; ++i)
    {
        if (i % 3 == 0)
        {
            juce::MemoryBlock noise ((size_t) random.nextInt (256));
            random.fillBitsRandomly (noise.getData(), noise.getSize());
            feed (noise);
        }
        else
        {
            feed (fervor::fuzz::mutate (seeds[(size_t) random.nextInt ((int) seeds.size())], random));
        }

        // Let the state thread apply what was accepted now and then.
        if (i % 100 == 0)
        {
            fervor::test::pumpFor (5);
            ASSERT_TRUE (processor.waitForStateThread (5000));
        }
    }

    fervor::test::pumpFor (20);
    ASSERT_TRUE (processor.waitForStateThread (5000));

    // A good state still goes through afterwards.
    feed (seeds.front());
    ASSERT_TRUE (fervor::test::pumpUntil ([&] { return ! processor.isBusy(); }));
    fervor::test::pumpFor (20);
    ASSERT_TRUE (processor.waitForStateThread (5000));
    EXPECT_FLOAT_EQ (processor.param (fervor::test::InternalPluginTestProcessor::gainIndex).getPlainValue(), 3.0f);

    fervor::fuzz::releaseStateChunkFuzzProcessor();
}
