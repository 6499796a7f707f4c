// Runs the picture-header fuzz entry in CI for a bounded time: its seed corpus (a small PNG, JPEG
// headers plain and progressive, headers cut short or without a frame) read for the sizes they
// name, then a few thousand random and mutated inputs from a fixed seed. Every input must keep
// the reader's promises.

#include <gtest/gtest.h>

#include "../fuzz/PictureHeaderFuzzEntry.h"

namespace
{
juce::MemoryBlock seed (const juce::String& name)
{
    juce::MemoryBlock bytes;
    juce::File (FERVOR_TEST_FIXTURES).getSiblingFile ("fuzz").getChildFile ("corpus/picture_header").getChildFile (name).loadFileAsData (bytes);
    return bytes;
}

bool feed (const juce::MemoryBlock& input)
{
    return fuzzPictureHeader (static_cast<const uint8_t*> (input.getData()), input.getSize());
}
} // namespace

TEST (PictureHeaderFuzz, SeedsNameTheirSizesAndMutationsKeepTheReadersPromises)
{
    struct Known { const char* name; int width, height; };
    const Known known[] = {
        { "small.png", 3, 2 }, { "header.jpg", 640, 480 }, { "progressive-huge.jpg", 30000, 30000 },
        { "cut.png", 0, 0 }, { "no-frame.jpg", 0, 0 },
    };

    std::vector<juce::MemoryBlock> seeds;

    for (const auto& k : known)
    {
        SCOPED_TRACE (k.name);
        const auto bytes = seed (k.name);
        ASSERT_GT (bytes.getSize(), 0u);
        const auto size = DownloadedPicture::readSize (bytes.getData(), bytes.getSize());
        EXPECT_EQ (size.has_value(), k.width > 0);

        if (size.has_value())
        {
            EXPECT_EQ (size->width, k.width);
            EXPECT_EQ (size->height, k.height);
        }

        EXPECT_TRUE (feed (bytes));
        seeds.push_back (bytes);
    }

    const auto [broken, firstBroken] = fervor::fuzz::feedMutations (seeds, feed, 0x36, 4000, 64);
    EXPECT_EQ (broken, 0) << "first failing input: " << firstBroken;
}
