#include <gtest/gtest.h>

#include "online/ApiRecords.h"

TEST (ApiRecords, RepliesShareTheirTreeAndAMovedReplyIsEmpty)
{
    const ApiResponse empty;
    EXPECT_EQ (empty.code, 0);
    EXPECT_TRUE (empty.tree.hasType ("response"));
    EXPECT_EQ (empty.receivedAt, 0u);
    EXPECT_FALSE (empty.isDownload());

    ApiResponse reply;
    reply.text = "{\"a\": 1}";
    reply.url = juce::URL ("https://api.example.com/pack/search/").withParameter ("page", "2");
    reply.receivedAt = 7;

    // Every copy refers to the same tree: a change made through one shows in all.
    ApiResponse assigned;
    assigned = reply;
    const ApiResponse copied (reply);
    reply.tree.setProperty ("a", 1, nullptr);
    EXPECT_EQ ((int) assigned.tree.getProperty ("a"), 1);
    EXPECT_EQ ((int) copied.tree.getProperty ("a"), 1);
    EXPECT_EQ (assigned.url.toString (true), reply.url.toString (true));

    const ApiResponse moved (std::move (reply));
    EXPECT_EQ (moved.text, "{\"a\": 1}");
    EXPECT_EQ (moved.receivedAt, 7u);
    EXPECT_TRUE (reply.text.isEmpty());
    EXPECT_FALSE (reply.tree.isValid());
    EXPECT_TRUE (reply.url.toString (true).isEmpty());

    ApiResponse download;
    download.url = juce::URL (juce::File ("/tmp/x.png"));
    EXPECT_TRUE (download.isDownload());
}
