// The processor's handling of its own web client's replies: each kind of reply, the order of a
// pass, what stays in the cache, and the replies it must not act on.

#include "online/OnlineTestSupport.h"

#include "InternalPluginTestProcessor.h"
#include "support/ProcessorWaits.h"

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
        captureMessages();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        processor = std::make_unique<InternalPluginTestProcessor> (InternalPluginTestProcessor::stereoEffect(),
                                                                   juce::String ("Replies ") + info->name());
        processor->getPresetFolder().deleteRecursively();
    }

    void TearDown() override
    {
        server.releaseStalls();
        EXPECT_TRUE (fervor::test::waitUntilIdle (*processor));
        processor->getPresetFolder().deleteRecursively();
        processor.reset();
        WebClientTest::TearDown();
    }

    juce::URL request (const juce::String& path) const   { return juce::URL (server.baseAddress() + path); }

    /** Stores an answer in the processor's client as the reply to the request. */
    void store (const juce::URL& url, const juce::String& answer)
    {
        processor->webClient.handleResponse (url, answer);
    }

    int cached() const   { return processor->webClient.getNumResponses(); }

    juce::ValueTree meta()   { return processor->getPresetInfo(); }

    /** The preset's entry of the processor's index, into which store records are merged. */
    juce::ValueTree entry (const juce::String& name)   { return processor->getPresetEntry (name); }

    /** A store record of one of this processor's presets, as the reply's first child. */
    juce::String record (const juce::String& name, int id, const juce::String& more = {}) const
    {
        return "{\"preset\": {\"name\": \"" + name + "\", \"product_name\": \"" + processor->getName()
             + "\", \"id\": " + juce::String (id) + more + "}}";
    }

    /** The text of a preset file of the processor's current sound with the gain at the value. */
    juce::String presetText (const juce::String& name, float gain)
    {
        processor->param (InternalPluginTestProcessor::gainIndex).getValueObject()->setValue (gain);
        processor->resetPresetInfo();
        processor->getPresetInfo().setProperty ("name", name, nullptr);
        processor->savePresetFile();
        const auto file = processor->findPresetFile (name);
        const auto text = file.loadFileAsString();
        file.deleteFile();
        processor->resetPresetInfo();
        processor->param (InternalPluginTestProcessor::gainIndex).getValueObject()->setValue (0.0f);
        return text;
    }

    float gain()   { return processor->param (InternalPluginTestProcessor::gainIndex).getPlainValue(); }

    std::unique_ptr<InternalPluginTestProcessor> processor;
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
        EXPECT_TRUE (shownMessages().isEmpty()) << path;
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
    store (request ("presets/get_preset/").withParameter ("preset_name", "Lead"), record ("Lead", 31, ", \"tags\": \"warm\""));
    processor->handleWebReply();

    EXPECT_EQ (cached(), 0);
    EXPECT_EQ ((int) entry ("Lead").getProperty ("id"), 31);
    EXPECT_EQ (entry ("Lead").getProperty ("tags").toString(), "warm");

    // An answer about the preset the user has stepped away from leaves every entry alone.
    meta().setProperty ("name", "Bass", nullptr);
    store (request ("presets/get_preset/").withParameter ("preset_name", "Lead"), record ("Lead", 31, ", \"tags\": \"cold\""));
    processor->handleWebReply();

    EXPECT_EQ (cached(), 0);
    EXPECT_EQ (entry ("Lead").getProperty ("tags").toString(), "warm");
    EXPECT_EQ (processor->getCurrentPresetName(), "Bass");
}

TEST_F (WebReplies, AnUnknownPresetDropsItsIdAsksOnceMoreAndEndsThePass)
{
    server.serve ("presets/get_preset/", Reply::json ("{}"));
    processor->setUpTopLevel();   // only the top level asks the store about its preset
    ASSERT_TRUE (fervor::test::waitUntilIdle (*processor));
    meta().setProperty ("name", "Lead", nullptr).setProperty ("id", 31, nullptr);

    const auto presetRequest = request ("presets/get_preset/").withParameter ("preset_name", "Lead")
                                                              .withParameter ("product_name", processor->getName());
    meta().getOrCreateChildWithName ("asset", nullptr).setProperty ("id", 5, nullptr);
    store (request ("audioclip/get_audio_info/").withParameter ("id", "5"), R"({"id": 5, "title": "older"})");
    store (presetRequest, "{}");
    processor->handleWebReply();

    // The stale id is gone and the record is asked for once more, by name.
    EXPECT_FALSE (meta().hasProperty ("id"));
    ASSERT_TRUE (waitForRequests (1));
    EXPECT_EQ (server.requests()[0].field ("preset_name"), "Lead");

    // The pass ended: the reply and the older one are still there; the older one was not applied.
    EXPECT_EQ (cached(), 2);
    EXPECT_FALSE (meta().getChildWithName ("asset").hasProperty ("title"));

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
        { "no asset, an answer about one", -1, R"({"id": 6, "title": "Rain"})", false },
    };

    for (const auto& row : rows)
    {
        processor->resetPresetInfo();

        if (row.assetId != -1)
            meta().getOrCreateChildWithName ("asset", nullptr).setProperty ("id", row.assetId, nullptr);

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
        { "kept", "{record}", "Preset Saved", 77 },
        { "refused", R"({"error_message": "Name taken"})", "Name taken", -1 },
        { "no record", R"({"status": "ok"})", "Upload Failed!", -1 },
        { "no answer", "", "Upload Failed!", -1 },
    };

    for (const auto& row : rows)
    {
        processor->resetPresetInfo();
        meta().setProperty ("name", "Lead", nullptr);
        shownMessages().clear();

        const juce::String answer (row.answer);
        store (request ("presets/upload_preset/"), answer == "{record}" ? record ("Lead", 77) : answer);
        processor->handleWebReply();

        EXPECT_EQ (cached(), 0) << row.name;
        EXPECT_EQ (shownMessages().joinIntoString ("|"), row.shownText) << row.name;
        EXPECT_EQ ((int) entry ("Lead").getProperty ("id", -1), row.storeId) << row.name;
        processor->presetsTree.removeAllChildren (nullptr);
    }
}

TEST_F (WebReplies, APassAppliesEveryReplyNewestFirst)
{
    meta().setProperty ("name", "Lead", nullptr);
    meta().getOrCreateChildWithName ("asset", nullptr).setProperty ("id", 5, nullptr);

    // The older record says one thing, the newer upload another: the older one is applied last.
    store (request ("audioclip/get_audio_info/"), R"({"id": 5, "title": "Rain"})");
    store (request ("presets/upload_preset/"), record ("Lead", 77));
    store (request ("presets/unknown/"), R"({"name": "ignored"})");
    processor->handleWebReply();

    EXPECT_EQ (cached(), 0);
    EXPECT_EQ ((int) entry ("Lead").getProperty ("id"), 77);
    EXPECT_EQ (meta().getChildWithName ("asset").getProperty ("title").toString(), "Rain");
    EXPECT_EQ (shownMessages().joinIntoString ("|"), "Preset Saved");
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
    server.serve ("presets/upload_preset/", Reply::json (record ("Lead", 88)));
    auto file = userDataFolder.getChildFile ("Lead.fx");
    file.replaceWithText ("<Preset/>");

    juce::ValueTree preset ("Preset");
    preset.setProperty ("name", "Lead", nullptr);
    processor->webClient.uploadPreset (preset, file);

    ASSERT_TRUE (pumpUntil ([&] { return (int) entry ("Lead").getProperty ("id", -1) == 88; }, 10000));
    EXPECT_TRUE (pumpUntil ([&] { return cached() == 0; }));
    EXPECT_EQ (shownMessages().joinIntoString ("|"), "Preset Saved");
    file.deleteFile();
}

TEST_F (WebReplies, TheAwaitedPresetIsLoadedWhenItsDownloadArrives)
{
    server.serve ("presets/download_preset/", Reply::json (presetText ("Lead", 6.0f)));

    // Not on disk: asking for it starts its download, and its arrival loads it.
    processor->loadPresetByName ("Lead");
    ASSERT_TRUE (pumpUntil ([&] { return processor->getCurrentPresetName() == "Lead"; }, 10000));
    ASSERT_TRUE (fervor::test::waitUntilIdle (*processor));
    EXPECT_FLOAT_EQ (gain(), 6.0f);
    EXPECT_TRUE (processor->findPresetFile ("Lead").existsAsFile());
    EXPECT_EQ (cached(), 0);

    // Another preset's download is filed but not loaded, and the awaited name stays.
    server.serve ("presets/download_preset/", Reply::json (presetText ("Pad", -3.0f)));
    processor->setPendingPresetName ("Awaited");
    processor->downloadPreset ("Pad");
    ASSERT_TRUE (pumpUntil ([&] { return processor->findPresetFile ("Pad").existsAsFile() && cached() == 0
                                         && ! processor->webClient.isDownloading(); }, 10000));
    ASSERT_TRUE (drainMessageQueue (2));
    EXPECT_EQ (processor->getPendingPresetName(), "Awaited");
    EXPECT_NE (processor->getCurrentPresetName(), "Pad");
}

TEST_F (WebReplies, ADownloadThatIsNoPresetFileIsOnlyDropped)
{
    const auto text = presetText ("Odd", 5.0f);
    server.serve ("presets/download_preset/", Reply::json (text));
    processor->setPendingPresetName ("Odd");

    for (const auto* fileName : { "Odd.FX", "Odd.Fx", "Odd.wav" })
    {
        const auto target = userDataFolder.getChildFile ("elsewhere").getChildFile (fileName);
        target.deleteFile();
        processor->webClient.downloadToFile (request ("presets/download_preset/").withParameter ("preset_name", fileName), target);

        ASSERT_TRUE (pumpUntil ([&] { return target.existsAsFile() && ! processor->webClient.isDownloading() && cached() == 0; }, 10000))
            << fileName;
        ASSERT_TRUE (drainMessageQueue (2));

        // Neither filed nor loaded: the file lies where it was downloaded, and the name still waits.
        EXPECT_TRUE (target.existsAsFile()) << fileName;
        EXPECT_FALSE (processor->findPresetFile ("Odd").existsAsFile()) << fileName;
        EXPECT_EQ (processor->getPendingPresetName(), "Odd") << fileName;
        EXPECT_NE (gain(), 5.0f) << fileName;
    }

    userDataFolder.getChildFile ("elsewhere").deleteRecursively();
}
