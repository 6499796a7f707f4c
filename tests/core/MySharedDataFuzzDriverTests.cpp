// Runs the user file fuzz entry in CI for a bounded time: a seed corpus of valid user files and
// hostile ones (deep nesting, huge claimed counts), then a few thousand random and mutated inputs
// from a fixed seed. Every input must keep the reader's promises.

#include <gtest/gtest.h>

#include "../fuzz/UserFileFuzzEntry.h"

namespace
{
std::vector<juce::MemoryBlock> validUserFiles()
{
    juce::ValueTree fresh ("userData");
    fresh.getOrCreateChildWithName ("FervorSynth", nullptr).setProperty ("version", 8.27, nullptr);

    auto signedIn = fresh.createCopy();
    signedIn.setProperty ("id", 42, nullptr);
    signedIn.setProperty ("email", "someone@example.com", nullptr);
    signedIn.setProperty ("user_name", "someone", nullptr);
    signedIn.setProperty ("directory", "/home/someone/Desktop", nullptr);
    signedIn.setProperty ("since", (juce::int64) 1 << 40, nullptr);
    signedIn.setProperty ("verified", false, nullptr);
    signedIn.setProperty ("avatar", juce::MemoryBlock ("\x89PNG", 4), nullptr);
    signedIn.setProperty ("roles", juce::Array<juce::var> { "editor", 3, juce::Array<juce::var> { 0.5 } }, nullptr);
    signedIn.getChildWithName ("FervorSynth").setProperty ("UISeedColor", "ff123456", nullptr)
                                             .setProperty ("width", 800, nullptr)
                                             .setProperty ("height", 600, nullptr);
    signedIn.appendChild (juce::ValueTree ("MultiBandEQ2").setProperty ("width", 300, nullptr), nullptr);
    signedIn.appendChild (juce::ValueTree ("Cobblewick").setProperty ("balance", 3.5, nullptr), nullptr);

    return { fervor::fuzz::valueTreeBytes (fresh), fervor::fuzz::valueTreeBytes (signedIn) };
}

/** Small inputs at and around the reader's bounds, for the mutator to work on. */
std::vector<juce::MemoryBlock> boundaryUserFiles()
{
    return { fervor::fuzz::deeplyNestedUserFile (64),            // as deep as accepted
             fervor::fuzz::deeplyNestedUserFile (65),            // one level too deep
             fervor::fuzz::hugeArrayClaimUserFile (200000000),
             fervor::fuzz::hugeArrayClaimUserFile (-1),
             fervor::fuzz::valueTreeBytes (juce::ValueTree ("preset")) };
}

bool feed (const juce::MemoryBlock& input)
{
    return fuzzUserFile (static_cast<const uint8_t*> (input.getData()), input.getSize());
}
} // namespace

TEST (UserFileFuzz, SeedsRandomAndMutatedInputsKeepTheReadersPromises)
{
    auto seeds = validUserFiles();

    for (const auto& seed : seeds)
    {
        ASSERT_TRUE (feed (seed));
        const auto file = fervor::fuzz::userFileFuzzFolder().getChildFile ("seed");
        ASSERT_TRUE (file.replaceWithData (seed.getData(), seed.getSize()));
        EXPECT_TRUE (MySharedData::readUserFile (file).tree.isValid());   // valid files are read, not kept aside
        file.deleteFile();
    }

    // Too big to mutate a few thousand times: fed once each.
    EXPECT_TRUE (feed (fervor::fuzz::deeplyNestedUserFile (300000)));
    EXPECT_TRUE (feed (fervor::fuzz::deeplyNestedUserFile (1000)));

    for (auto& boundary : boundaryUserFiles())
    {
        EXPECT_TRUE (feed (boundary));
        seeds.push_back (std::move (boundary));
    }

    const auto [broken, firstBroken] = fervor::fuzz::feedMutations (seeds, feed, 0x05e7f11e, 3000);
    EXPECT_EQ (broken, 0) << "first failing input: " << firstBroken;
    fervor::fuzz::userFileFuzzFolder().deleteRecursively();
}
