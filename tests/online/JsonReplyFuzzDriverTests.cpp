// Runs the web-reply fuzz entry in CI for a bounded time: a seed corpus of replies the service
// gives and hostile ones (deep nesting, unclosed brackets, bytes that are not UTF-8), then a few
// thousand random and mutated inputs from a fixed seed. Every input must keep the reader's
// promises.

#include <gtest/gtest.h>

#include "../fuzz/JsonReplyFuzzEntry.h"

namespace
{
juce::MemoryBlock bytesOf (const juce::String& text)
{
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

std::vector<juce::MemoryBlock> seedReplies()
{
    const auto depth = JsonToJuceReader::maxDepth;

    return {
        bytesOf ("{\"id\": 42, \"email\": \"a@b.c\", \"name\": \"Zo\\u00eb\", \"balance\": 3.5, \"verified\": true, \"avatar\": null}"),
        bytesOf ("{\"pagination\": {\"page\": 1, \"pages\": 4}, \"results\": [{\"id\": 1, \"tags\": [\"a\", \"b\"]}, {\"id\": 2}]}"),
        bytesOf ("[[1, [2, [3]]], {\"x\": {}}, [], \"s\", -1e308, 9223372036854775807]"),
        bytesOf ("{\"download_link\": \"https://cdn.example.com/audio-market/Media/1/x.wav\", \"preview_link\": \"\"}"),
        bytesOf (juce::String::repeatedString ("[", depth) + juce::String::repeatedString ("]", depth)),
        bytesOf (juce::String::repeatedString ("[", depth + 1) + juce::String::repeatedString ("]", depth + 1)),
        bytesOf ("{\"s\": \"" + juce::String::repeatedString ("{[", 40) + "\", 'q': '[[['}"),
        bytesOf ("<html><body>502</body></html>"),
        juce::MemoryBlock ("{\"a\": \"\xff\xfe\x00\x01\"}", 13),
    };
}

bool feed (const juce::MemoryBlock& input)
{
    return fuzzJsonReply (static_cast<const uint8_t*> (input.getData()), input.getSize());
}
} // namespace

TEST (JsonReplyFuzz, SeedsRandomAndMutatedInputsKeepTheReadersPromises)
{
    auto seeds = seedReplies();

    for (const auto& seed : seeds)
        ASSERT_TRUE (feed (seed));

    // Too big to mutate a few thousand times: fed once each.
    EXPECT_TRUE (feed (bytesOf (juce::String::repeatedString ("{\"a\":", 300000))));
    EXPECT_TRUE (feed (bytesOf (juce::String::repeatedString ("[", 300000) + juce::String::repeatedString ("]", 300000))));

    const auto [broken, firstBroken] = fervor::fuzz::feedMutations (seeds, feed, 0x150e, 3000);
    EXPECT_EQ (broken, 0) << "first failing input: " << firstBroken;
}
