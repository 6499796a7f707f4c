// The deterministic driver of every fuzz entry, run in CI: each entry gets every input of its seed
// corpus (tests/fuzz/corpus/<name>), then random and mutated inputs from a fixed seed, and must keep
// its reader's promises on all of them. The libFuzzer targets (fuzz/) run the same entries.

#include <gtest/gtest.h>

#include "../fuzz/AudioFileFuzzEntries.h"
#include "../fuzz/JsonReplyFuzzEntry.h"
#include "../fuzz/ReaderFuzzEntries.h"
#include "../fuzz/UserFileFuzzEntry.h"
#include "core/InternalPluginChunkReader.h"
#include "core/SafeDirectory.h"

namespace
{
struct FuzzEntry
{
    const char* corpus;
    bool (*feed) (const uint8_t*, size_t);
    int mutations;
};

// The entries that start a shared data object or render are slower: fewer mutations for them.
const FuzzEntry entries[] = {
    { "state_chunk",   fuzzStateChunk,   400 },
    { "preset_file",   fuzzPresetFile,   300 },
    { "plugin_list",   fuzzPluginList,   300 },
    { "settings_file", fuzzSettingsFile, 100 },
    { "user_file",     fuzzUserFile,     400 },
    { "midi_map",      fuzzMidiMap,      400 },
    { "content_pack",  fuzzContentPack,  400 },
    { "json_reply",    fuzzJsonReply,    400 },
    { "audio_file",    fuzzAudioFile,    400 },
    { "impulse_response", fuzzImpulseResponse, 200 },
};

std::vector<juce::MemoryBlock> corpusOf (const char* name)
{
    std::vector<juce::MemoryBlock> seeds;
    const auto folder = juce::File (FERVOR_TEST_FIXTURES).getSiblingFile ("fuzz").getChildFile ("corpus").getChildFile (name);

    for (const auto& file : SafeDirectory::findChildren (folder, SafeDirectory::files, false))
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        seeds.push_back (bytes);
    }

    return seeds;
}

bool feed (const FuzzEntry& entry, const juce::MemoryBlock& input)
{
    return entry.feed (static_cast<const uint8_t*> (input.getData()), input.getSize());
}
} // namespace

TEST (FuzzCorpora, EveryEntryKeepsItsPromisesOnItsCorpusAndMutations)
{
    fervor::fuzz::initialiseFrameworkOnce();

    for (const auto& entry : entries)
    {
        SCOPED_TRACE (entry.corpus);
        const auto seeds = corpusOf (entry.corpus);
        ASSERT_FALSE (seeds.empty());

        for (size_t i = 0; i < seeds.size(); ++i)
            EXPECT_TRUE (feed (entry, seeds[i])) << "seed " << i;

        juce::Random random (0x5eed);

        for (int i = 0; i < entry.mutations; ++i)
        {
            juce::MemoryBlock input;

            if (i % 4 == 0)
            {
                input.setSize ((size_t) random.nextInt (300));
                random.fillBitsRandomly (input.getData(), input.getSize());
            }
            else
            {
                input = fervor::fuzz::mutate (seeds[(size_t) random.nextInt ((int) seeds.size())], random);
            }

            ASSERT_TRUE (feed (entry, input)) << "input " << i << ": " << juce::String::toHexString (input.getData(), (int) juce::jmin<size_t> (input.getSize(), 64));
        }
    }

    fervor::fuzz::releaseStateChunkFuzzProcessor();
}

TEST (FuzzCorpora, SeedsAreWhatTheirReadersAccept)
{
    // The valid seeds of each corpus are read as they are meant to be, so mutations start from
    // inputs that reach deep into the readers.
    juce::String error;
    const auto state = corpusOf ("state_chunk");
    const auto binary = juce::File (FERVOR_TEST_FIXTURES).getSiblingFile ("fuzz").getChildFile ("corpus/state_chunk/binary-state");
    juce::MemoryBlock bytes;
    ASSERT_TRUE (binary.loadFileAsData (bytes));
    const auto tree = StateChunkReader::readBinaryValueTree (bytes.getData(), bytes.getSize(), error);
    ASSERT_TRUE (tree.isValid()) << error;
    EXPECT_EQ (tree.getChildWithName ("params").getChildWithName ("Gain").getProperty ("value"), juce::var (3.0));

    const auto pack = juce::File (FERVOR_TEST_FIXTURES).getSiblingFile ("fuzz").getChildFile ("corpus/content_pack/pack");
    const auto root = fervor::fuzz::fuzzScratchFolder().getChildFile ("seed-root");
    root.deleteRecursively();
    root.createDirectory();
    ASSERT_TRUE (pack.copyFileTo (root.getChildFile ("pack.zip")));
    EXPECT_TRUE (ContentPack::install (root.getChildFile ("pack.zip"), root).wasOk());
    EXPECT_TRUE (root.getChildFile ("Presets/Fervor Synth/Seed.fx").existsAsFile());
    root.deleteRecursively();
}
