// The paged store searches: the current query, the page sent, and the next page.

#include "OnlineTestSupport.h"

using namespace fervor::test;

namespace
{
class StorePaging : public WebClientTest
{
protected:
    /** Waits for the client to send everything queued and returns the last request sent. */
    FakeWebService::Request lastSent (API_Adaptor& client, int expectedCount)
    {
        EXPECT_TRUE (waitForRequests (expectedCount));
        EXPECT_TRUE (waitUntilIdle (client));
        EXPECT_EQ (server.numRequests(), expectedCount);
        const auto sent = server.requests();
        return sent.empty() ? FakeWebService::Request() : sent.back();
    }

    /** What the store's search panel does with a reply's "pagination". */
    static void takePagination (API_Adaptor& client, int page, int pages)
    {
        client.currentQuery.page = page;
        client.currentQuery.pages = pages;
    }
};
} // namespace

TEST_F (StorePaging, NextPageRunsTheCurrentQueryUntilTheLastPage)
{
    for (int kind : { (int) ApiSearchQuery::clipSearch, (int) ApiSearchQuery::packSearch,
                      (int) ApiSearchQuery::presetList, (int) ApiSearchQuery::presetPackSearch })
    {
        server.clearRequests();
        API_Adaptor client;

        ApiSearchQuery query;
        query.kind = kind;
        query.search = "bass";
        client.runQuery (query);
        EXPECT_EQ (lastSent (client, 1).field ("page"), "1") << kind;

        takePagination (client, 1, 3);
        client.nextPage();
        EXPECT_EQ (lastSent (client, 2).field ("page"), "2") << kind;
        EXPECT_EQ (client.currentQuery.page, 2);

        client.nextPage();
        const auto third = lastSent (client, 3);
        EXPECT_EQ (third.field ("page"), "3") << kind;
        EXPECT_EQ (third.field ("search"), "bass") << kind;

        client.nextPage();   // the last page: nothing more
        EXPECT_EQ (client.getNumQueuedJobs(), 0);
        ASSERT_TRUE (drainMessageQueue (2));
        EXPECT_EQ (server.numRequests(), 3) << kind;
        EXPECT_EQ (client.currentQuery.page, 3);
    }
}

TEST_F (StorePaging, PackListingsRestartTheQueryAndContinueThroughNextPage)
{
    API_Adaptor client;

    // Clips of a pack, asked for by a clip query with a pack id.
    ApiSearchQuery query;
    query.kind = ApiSearchQuery::clipSearch;
    query.search = "kick";
    query.packId = 5;
    query.page = 2;
    query.pages = 4;
    client.runQuery (query);

    auto sent = lastSent (client, 1);
    EXPECT_EQ (sent.field ("pack"), "5");
    EXPECT_EQ (sent.field ("search"), "");
    EXPECT_EQ (sent.field ("page"), "2");
    EXPECT_EQ (client.currentQuery.page, 0);
    EXPECT_EQ (client.currentQuery.pages, 1);
    EXPECT_EQ (client.currentQuery.search, "");
    EXPECT_EQ (client.currentQuery.packId, 5);

    takePagination (client, 1, 2);
    client.nextPage();
    sent = lastSent (client, 2);
    EXPECT_EQ (sent.path, "audioclip/search_audio/");
    EXPECT_EQ (sent.field ("pack"), "5");
    EXPECT_EQ (sent.field ("page"), "2");

    // Presets of a pack: page "1" asked for, the query restarted as a preset list of the pack.
    client.getPresetsInPack (9);
    sent = lastSent (client, 3);
    EXPECT_EQ (sent.field ("page"), "1");
    EXPECT_EQ (client.currentQuery.kind, (int) ApiSearchQuery::presetList);
    EXPECT_EQ (client.currentQuery.page, 0);
    EXPECT_EQ (client.currentQuery.pages, 1);

    takePagination (client, 1, 2);
    client.nextPage();
    sent = lastSent (client, 4);
    EXPECT_EQ (sent.path, "presets/get_presets/");
    EXPECT_EQ (sent.field ("pack_id"), "9");
    EXPECT_EQ (sent.field ("page"), "2");
}

TEST_F (StorePaging, PageIsSentByClipAndPackSearchesOnlyWithAPageCount)
{
    for (int kind : { (int) ApiSearchQuery::clipSearch, (int) ApiSearchQuery::packSearch })
    {
        server.clearRequests();
        API_Adaptor client;

        ApiSearchQuery query;
        query.kind = kind;
        query.pages = 0;
        client.runQuery (query);
        EXPECT_FALSE (lastSent (client, 1).hasField ("page")) << kind;
    }
}
