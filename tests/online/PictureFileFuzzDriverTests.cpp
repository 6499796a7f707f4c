// Runs the picture-file fuzz entry in CI for a bounded time: its seed corpus (PNGs plain,
// interlaced, palette and one-bit, a JPEG, PNGs cut short, with a wrong checksum, an invalid row
// filter, rows missing, an unknown critical chunk or no palette, and a JPEG with a sampling factor
// of 0, which crashed the framework's JPEG loader) decoded or refused as each must be, then a few thousand random and mutated inputs from a fixed seed. Every input must keep
// the reader's promises, and none may reach a decoder that would end the process.

#include <gtest/gtest.h>

#include "../fuzz/PictureFileFuzzEntry.h"

namespace
{
juce::MemoryBlock seed (const juce::String& name)
{
    juce::MemoryBlock bytes;
    juce::File (FERVOR_TEST_FIXTURES).getSiblingFile ("fuzz").getChildFile ("corpus/picture_file").getChildFile (name).loadFileAsData (bytes);
    return bytes;
}

bool feed (const juce::MemoryBlock& input)
{
    return fuzzPictureFile (static_cast<const uint8_t*> (input.getData()), input.getSize());
}
} // namespace

TEST (PictureFileFuzz, SeedsDecodeOrAreRefusedAndMutationsKeepTheReadersPromises)
{
    struct Known { const char* name; int width, height; };   // 0 x 0: refused as broken
    const Known known[] = {
        { "small.png", 3, 2 },           { "interlaced-rgba16.png", 7, 5 }, { "palette4.png", 5, 3 },
        { "grey1.png", 9, 2 },           { "grey.jpg", 16, 8 },             { "cut.png", 0, 0 },
        { "checksum.png", 0, 0 },        { "bad-filter.png", 0, 0 },        { "short-data.png", 0, 0 },
        { "unknown-critical.png", 0, 0 }, { "palette-missing.png", 0, 0 }, { "bad-sampling.jpg", 0, 0 },
    };

    std::vector<juce::MemoryBlock> seeds;

    for (const auto& k : known)
    {
        SCOPED_TRACE (k.name);
        const auto bytes = seed (k.name);
        ASSERT_GT (bytes.getSize(), 0u);

        juce::String error;
        const auto picture = DownloadedPicture::decode (bytes.getData(), bytes.getSize(), k.name, error);
        EXPECT_EQ (picture.isValid(), k.width > 0) << error;

        if (k.width > 0)
        {
            EXPECT_EQ (picture.getWidth(), k.width);
            EXPECT_EQ (picture.getHeight(), k.height);
        }
        else
        {
            EXPECT_EQ (error, "The picture \"" + juce::String (k.name) + "\" is broken.");
        }

        EXPECT_TRUE (feed (bytes));
        seeds.push_back (bytes);
    }

    const auto [broken, firstBroken] = fervor::fuzz::feedMutations (seeds, feed, 0x45, 4000, 64);
    EXPECT_EQ (broken, 0) << "first failing input: " << firstBroken;
}
