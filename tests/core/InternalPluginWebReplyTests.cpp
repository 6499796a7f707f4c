// The processor's handling of its own web client's replies: each kind of reply, the order of a
// pass, what stays in the cache, and the replies it must not act on.

#include "online/OnlineTestSupport.h"

#include "InternalPluginTestProcessor.h"

using namespace fervor::test;
using Reply = FakeWebService::Reply;

namespace
{
std::atomic<juce::uint32> fakeNow { 100000 };
juce::uint32 fakeClock() { return fakeNow.load(); }

class WebReplies : public WebClientTest
{
protected:
    void SetUp() override
    {
        WebClientTest::SetUp();
        previousMessageWindow = messageWindowMaker.get();
        messageWindowMaker.install ([] (const juce::String& text) { shown().add (text); });
        shown().clear();
        processor = std::make_unique<InternalPluginTestProcessor>();
    }

    void TearDown() override
    {
        processor.reset();
        messageWindowMaker.install (previousMessageWindow);
        WebClientTest::TearDown();
    }

    juce::URL request (const juce::String& path) const   { return juce::URL (server.baseAddress() + path); }

    /** Stores an answer in the processor's client as the reply to the request. */
    void store (const juce::URL& url, const juce::String& answer)
    {
        processor->webClient.handleResponse (url, answer);
    }

    int cached() const   { return processor->webClient.getNumResponses(); }

    juce::ValueTree& meta()   { return processor->metaTree; }

    static juce::StringArray& shown()
    {
        static juce::StringArray messages;
        return messages;
    }

    std::unique_ptr<InternalPluginTestProcessor> processor;
    void (*previousMessageWindow) (const juce::String&) = nullptr;
};
} // namespace

//==============================================================================
TEST_F (WebReplies, ARefusalIsDroppedWithoutEffect)
{
    signIn ("ann@example.com");
    meta().setProperty ("name", "Lead", nullptr).setProperty ("id", 4, nullptr);
    const auto metaBefore = describeTree (meta());
    const auto userBefore = describeTree (shared->getUserTree());

    const char* paths[] = { "registration/get_user_info/", "presets/get_preset/", "audioclip/get_audio_info/", "presets/somewhere/" };

    for (const auto* path : paths)
    {
        store (request (path).withParameter ("user_email", "ann@example.com"),
               R"({"error_message": "no", "email": "eve@example.com", "id": -1, "preset": {"name": "Other"}})");
        processor->handleWebReply();

        EXPECT_EQ (cached(), 0) << path;
        EXPECT_EQ (describeTree (meta()), metaBefore) << path;
        EXPECT_EQ (describeTree (shared->getUserTree()), userBefore) << path;
        EXPECT_TRUE (shown().isEmpty()) << path;
    }

    EXPECT_TRUE (drainMessageQueue (2));
    EXPECT_EQ (server.numRequests(), 0);
}

TEST_F (WebReplies, TheAccountRefreshFillsTheSignedInAccountOnly)
{
    struct Row
    {
        const char* name;
        const char* signedIn;     // the account's e-mail when the answer comes; empty: signed out
        const char* answer;
        bool applied;
    };

    const Row rows[] = {
        { "the account's information", "ann@example.com", R"({"email": "ann@example.com", "user_name": "ann", "id": 12})", true },
        { "the address in other letter case", "Ann@Example.com", R"({"email": "ann@example.com", "user_name": "ann", "id": 12})", true },
        { "an answer without an e-mail", "ann@example.com", R"({"user_name": "ann", "id": 12})", false },
        { "an empty answer", "ann@example.com", "", false },
        { "signed out meanwhile", "", R"({"email": "ann@example.com", "user_name": "ann", "id": 12})", false },
        { "another account signed in meanwhile", "bo@example.com", R"({"email": "ann@example.com", "user_name": "ann", "id": 12})", false },
    };

    for (const auto& row : rows)
    {
        shared->clearUserData();

        if (juce::String (row.signedIn).isNotEmpty())
            signIn (row.signedIn);

        store (request ("registration/get_user_info/").withParameter ("user_email", "ann@example.com"), row.answer);
        processor->handleWebReply();

        EXPECT_EQ (cached(), 0) << row.name;
        EXPECT_EQ (shared->getUserTree().getProperty ("user_name").toString(), row.applied ? "ann" : "") << row.name;
        EXPECT_EQ ((int) shared->getUserTree().getProperty ("id", -1), row.applied ? 12 : -1) << row.name;
    }
}

TEST_F (WebReplies, TheStoreRecordOfTheCurrentPresetIsMerged)
{
    meta().setProperty ("name", "Lead", nullptr);
    store (request ("presets/get_preset/").withParameter ("preset_name", "Lead").withParameter ("product_name", "Test Processor"),
           R"({"preset": {"name": "Lead", "id": 31, "owned": true, "asset": {"id": 5}}})");
    processor->handleWebReply();

    EXPECT_EQ (cached(), 0);
    EXPECT_EQ ((int) meta().getProperty ("id"), 31);
    EXPECT_TRUE ((bool) meta().getProperty ("owned"));
    EXPECT_EQ (processor->getCurrentPresetName(), "Lead");

    // An answer about the preset the user has stepped away from leaves the new one alone.
    meta().setProperty ("name", "Bass", nullptr).removeProperty ("id", nullptr);
    store (request ("presets/get_preset/").withParameter ("preset_name", "Lead").withParameter ("product_name", "Test Processor"),
           R"({"preset": {"name": "Lead", "id": 31}})");
    processor->handleWebReply();

    EXPECT_EQ (cached(), 0);
    EXPECT_EQ (processor->getCurrentPresetName(), "Bass");
    EXPECT_FALSE (meta().hasProperty ("id"));
}

TEST_F (WebReplies, AnUnknownPresetDropsItsIdAsksOnceMoreAndEndsThePass)
{
    server.serve ("presets/get_preset/", Reply::json ("{}"));
    meta().setProperty ("name", "Lead", nullptr).setProperty ("id", 31, nullptr);

    const auto presetRequest = request ("presets/get_preset/").withParameter ("preset_name", "Lead")
                                                              .withParameter ("product_name", "Test Processor");
    store (request ("audioclip/get_audio_info/").withParameter ("id", "5"), R"({"id": -1, "title": "older"})");
    store (presetRequest, "{}");
    processor->handleWebReply();

    // The stale id is gone and the record is asked for once more, by name.
    EXPECT_FALSE (meta().hasProperty ("id"));
    ASSERT_TRUE (waitForRequests (1));
    EXPECT_EQ (server.requests()[0].field ("preset_name"), "Lead");

    // The pass ended: the reply and the older one are still there; the older one was not applied.
    EXPECT_EQ (cached(), 2);
    EXPECT_FALSE (processor->getAssetTree().hasProperty ("title"));

    // A second empty answer finds no id and asks nothing more.
    ASSERT_TRUE (waitUntilIdle (processor->webClient));
    server.clearRequests();
    processor->webClient.removeResponse (processor->webClient.findResponse (presetRequest));
    store (presetRequest, "");
    processor->handleWebReply();
    EXPECT_TRUE (drainMessageQueue (2));
    EXPECT_EQ (server.numRequests(), 0);
    EXPECT_EQ (processor->webClient.findResponse (presetRequest).url.toString (false), presetRequest.toString (false));
}

TEST_F (WebReplies, TheAssetRecordIsAppliedToTheCurrentAssetOnly)
{
    struct Row
    {
        const char* name;
        int assetId;          // -1: the preset has no asset
        const char* answer;
        bool applied;
    };

    const Row rows[] = {
        { "the current asset", 5, R"({"id": 5, "title": "Rain"})", true },
        { "another asset", 5, R"({"id": 6, "title": "Rain"})", false },
        { "no asset, an answer without an id", -1, R"({"title": "Rain"})", true },
        { "no asset, an answer about one", -1, R"({"id": 6, "title": "Rain"})", false },
    };

    for (const auto& row : rows)
    {
        processor->resetPresetInfo();

        if (row.assetId != -1)
            processor->getAssetTree().setProperty ("id", row.assetId, nullptr);

        store (request ("audioclip/get_audio_info/"), row.answer);
        processor->handleWebReply();

        EXPECT_EQ (cached(), 0) << row.name;
        EXPECT_EQ (meta().getChildWithName ("asset").getProperty ("title").toString(), row.applied ? "Rain" : "") << row.name;
    }
}

TEST_F (WebReplies, AnUploadSaysSavedOnlyWhenTheStoreKeptThePreset)
{
    struct Row
    {
        const char* name;
        const char* answer;
        const char* shownText;
        int storeId;          // -1: the meta tree gets no id
    };

    const Row rows[] = {
        { "kept", R"({"preset": {"name": "Lead", "id": 77}})", "Preset Saved", 77 },
        { "refused", R"({"error_message": "Name taken"})", "Name taken", -1 },
        { "no record", R"({"status": "ok"})", "Upload Failed!", -1 },
        { "no answer", "", "Upload Failed!", -1 },
    };

    for (const auto& row : rows)
    {
        processor->resetPresetInfo();
        meta().setProperty ("name", "Lead", nullptr);
        shown().clear();

        store (request ("presets/upload_preset/"), row.answer);
        processor->handleWebReply();

        EXPECT_EQ (cached(), 0) << row.name;
        EXPECT_EQ (shown().joinIntoString ("|"), row.shownText) << row.name;
        EXPECT_EQ ((int) meta().getProperty ("id", -1), row.storeId) << row.name;
    }
}

TEST_F (WebReplies, APassAppliesEveryReplyNewestFirst)
{
    meta().setProperty ("name", "Lead", nullptr);
    processor->getAssetTree().setProperty ("id", 5, nullptr);

    // The older record says one thing, the newer upload another: the older one is applied last.
    store (request ("audioclip/get_audio_info/"), R"({"id": 5, "title": "Rain"})");
    store (request ("presets/upload_preset/"), R"({"preset": {"name": "Lead", "id": 77, "asset": {"id": 5}}})");
    store (request ("presets/unknown/"), R"({"name": "ignored"})");
    processor->handleWebReply();

    EXPECT_EQ (cached(), 0);
    EXPECT_EQ ((int) meta().getProperty ("id"), 77);
    EXPECT_EQ (meta().getChildWithName ("asset").getProperty ("title").toString(), "Rain");
    EXPECT_EQ (shown().joinIntoString ("|"), "Preset Saved");
    EXPECT_EQ (processor->getCurrentPresetName(), "Lead");
}

TEST_F (WebReplies, TenRepliesArePrunedBeforeThePassNineAreNot)
{
    API_Adaptor::millisecondClock = fakeClock;

    for (const int count : { 9, 10 })
    {
        fakeNow = 100000;

        // One old reply that nobody acts on would survive the pass only when not pruned: it ends
        // the pass as an unknown preset record, which stays.
        meta().setProperty ("name", "Lead", nullptr);
        store (request ("presets/get_preset/").withParameter ("preset_name", "Lead"), "{}");
        fakeNow = 100000 + 6000;

        for (int i = 1; i < count; ++i)
            store (request ("presets/other" + juce::String (i) + "/"), "{}");

        ASSERT_EQ (cached(), count);
        processor->handleWebReply();

        // Pruned with ten: the old record is gone and the pass went through every other reply.
        EXPECT_EQ (cached(), count == 10 ? 0 : 1) << count;

        while (cached() > 0)
            processor->webClient.removeResponse (processor->webClient.getResponse (0));
    }
}

TEST_F (WebReplies, TheClientsChangeMessageStartsAPass)
{
    server.serve ("presets/upload_preset/", Reply::json (R"({"preset": {"name": "Lead", "id": 88}})"));
    auto file = userDataFolder.getChildFile ("Lead.fx");
    file.replaceWithText ("<Preset/>");

    juce::ValueTree preset ("Preset");
    preset.setProperty ("name", "Lead", nullptr);
    processor->webClient.uploadPreset (preset, file);

    ASSERT_TRUE (pumpUntil ([&] { return (int) meta().getProperty ("id", -1) == 88; }, 10000));
    EXPECT_TRUE (pumpUntil ([&] { return cached() == 0; }));
    EXPECT_EQ (shown().joinIntoString ("|"), "Preset Saved");
    file.deleteFile();
}
