// Runs the library file fuzz entry in CI for a bounded time: the seed corpus (one valid file of
// each kind), hostile files (deep nesting, huge claimed counts, another file's tree), then random
// and mutated inputs from a fixed seed. Every input must keep the reader's promises.

#include <gtest/gtest.h>

#include "../fuzz/LibraryFileFuzzEntry.h"
#include "../fuzz/UserFileFuzzEntry.h"
#include "core/SafeDirectory.h"

namespace
{
std::vector<juce::MemoryBlock> corpus()
{
    std::vector<juce::MemoryBlock> seeds;
    const auto folder = juce::File (FERVOR_TEST_FIXTURES).getSiblingFile ("fuzz").getChildFile ("corpus").getChildFile ("library_file");

    for (const auto& file : SafeDirectory::findChildren (folder, SafeDirectory::files, false))
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        seeds.push_back (bytes);
    }

    return seeds;
}

bool feed (const juce::MemoryBlock& input)
{
    return fuzzLibraryFile (static_cast<const uint8_t*> (input.getData()), input.getSize());
}
} // namespace

TEST (LibraryFileFuzz, SeedsAreReadAsTheLibraryFilesTheyAre)
{
    const auto seeds = corpus();
    ASSERT_EQ (seeds.size(), (size_t) LibraryFiles::numNames);

    juce::StringArray types;

    for (const auto& seed : seeds)
    {
        const auto name = fervor::fuzz::libraryFileNameFor (static_cast<const uint8_t*> (seed.getData()), seed.getSize());
        const auto file = fervor::fuzz::libraryFileFuzzFolder().getChildFile ("seed");
        ASSERT_TRUE (file.replaceWithData (seed.getData(), seed.getSize()));
        const auto contents = LibraryFiles::read (file, LibraryFiles::treeTypeOf (name));
        EXPECT_TRUE (contents.tree.isValid()) << contents.status.error;
        EXPECT_GT (contents.tree.getNumChildren(), 0);
        types.add (contents.tree.getType().toString());
        file.deleteFile();
    }

    types.sort (true);
    EXPECT_EQ (types.joinIntoString ("|"), "Packs|Presets|Samples|settings|Tracks");
}

TEST (LibraryFileFuzz, SeedsRandomAndMutatedInputsKeepTheReadersPromises)
{
    auto seeds = corpus();
    ASSERT_FALSE (seeds.empty());

    for (const auto& seed : seeds)
        EXPECT_TRUE (feed (seed));

    // Hostile inputs: a tree nested far too deep, a claimed array of two hundred million
    // elements, and a tree of another file's type.
    juce::ValueTree other ("userData");
    other.setProperty ("id", 1, nullptr);

    for (const auto& hostile : { fervor::fuzz::deeplyNestedUserFile (100000), fervor::fuzz::deeplyNestedUserFile (65),
                                 fervor::fuzz::hugeArrayClaimUserFile (200000000), fervor::fuzz::valueTreeBytes (other),
                                 fervor::fuzz::valueTreeBytes (juce::ValueTree ("Samples")), juce::MemoryBlock() })
        EXPECT_TRUE (feed (hostile));

    const auto [broken, firstBroken] = fervor::fuzz::feedMutations (seeds, feed, 0x11b4a7, 3000);
    EXPECT_EQ (broken, 0) << "first failing input: " << firstBroken;
    fervor::fuzz::libraryFileFuzzFolder().deleteRecursively();
}
