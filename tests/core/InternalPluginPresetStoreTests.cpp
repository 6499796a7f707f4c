// The store bookkeeping of presets and assets: merging preset trees into the index, asking the
// store about the current preset and its asset, and recording purchases.

#include <gtest/gtest.h>

#include "InternalPluginTestProcessor.h"
#include "core/MySharedData.h"
#include "core/SharedConstants.h"
#include "support/FakeWebService.h"
#include "support/ProcessorWaits.h"
#include "support/TestHelpers.h"

using fervor::test::FakeWebService;
using fervor::test::InternalPluginTestProcessor;

namespace
{
// Each test gets its own processor that talks to a fake store server. Members are destroyed from
// the bottom up, so even if TearDown ends early the processor goes before the server.
struct PresetStore : public ::testing::Test
{
    void SetUp() override
    {
        shared->getSettings().setValue (SettingsKeys::apiBaseAddress, server.baseAddress());
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The running test's name becomes part of the product name, so a preset built for one test
        // counts as another product's in the next.
        p = std::make_unique<InternalPluginTestProcessor> (InternalPluginTestProcessor::stereoEffect(),
                                                           juce::String ("Store ") + info->name());
        p->getPresetFolder().deleteRecursively();
    }

    void TearDown() override
    {
        // Running jobs have to end first: they may still read or write the folder that is deleted
        // next, and the processor goes right after it.
        ASSERT_TRUE (fervor::test::waitUntilIdle (*p));
        p->getPresetFolder().deleteRecursively();
        p.reset();
        server.releaseStalls();
        // The settings are reached through shared data and can outlive this fixture, so the
        // address of a server that is about to go must not stay in them.
        shared->getSettings().setValue (SettingsKeys::apiBaseAddress, "");
    }

    juce::ValueTree preset (std::initializer_list<std::pair<const char*, juce::var>> properties)
    {
        juce::ValueTree tree ("Preset");
        tree.setProperty ("name", "Pad", nullptr);
        tree.setProperty ("product_name", p->getName(), nullptr);

        for (const auto& [key, value] : properties)
            tree.setProperty (key, value, nullptr);

        return tree;
    }

    std::shared_ptr<MySharedData> shared = getSharedData();
    FakeWebService server;
    std::unique_ptr<InternalPluginTestProcessor> p;
};

// Writes a tree's own properties as one line, without its children. The name Pad, the id 5 and
// owned set to true give "id=5 name=Pad owned=1", as juce::var turns true into 1.
juce::String propertiesOf (const juce::ValueTree& tree)
{
    juce::StringArray out;

    for (int i = 0; i < tree.getNumProperties(); ++i)
        out.add (tree.getPropertyName (i).toString() + "=" + tree.getProperty (tree.getPropertyName (i)).toString());

    // Properties stand in the order they were first set, so without sorting the expected texts
    // would depend on the order in which the merge writes them.
    out.sort (false);
    return out.joinIntoString (" ");
}
} // namespace

TEST_F (PresetStore, MergingPresetInformationIntoTheIndex)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<const char*, juce::var>> entry, incoming;
        const char* expected;   // the entry's properties afterwards
    };

    const auto other = juce::var ("Another Product");

    // Every incoming tree carries a product name, so an expected text without product_name marks a
    // row whose merge was refused as a whole. In "first store data" the state and dirty properties
    // are dropped while id and tags are taken. Where another id arrives, "Core" and "core" count
    // as the same pack and the old tags go with the old entry, while "User" leaves everything as
    // it was.
    const Case cases[] = {
        { "another product", { { "id", 1 } }, { { "id", 1 }, { "tags", "x" }, { "product_name", other } }, "id=1 name=Pad" },
        { "no store id", {}, { { "tags", "x" } }, "name=Pad" },
        { "first store data", {}, { { "id", 5 }, { "tags", "x" }, { "state", "00" }, { "dirty", true } },
          "id=5 name=Pad product_name=# tags=x" },
        { "an id is kept", { { "id", 5 } }, { { "id", 5 }, { "tags", "y" } }, "id=5 name=Pad product_name=# tags=y" },
        { "owned only becomes true", { { "id", 5 }, { "owned", true } }, { { "id", 5 }, { "owned", false } },
          "id=5 name=Pad owned=1 product_name=#" },
        { "owned is granted", { { "id", 5 } }, { { "id", 5 }, { "owned", true } }, "id=5 name=Pad owned=1 product_name=#" },
        { "an older version changes nothing", { { "id", 5 }, { "product_version", 8.27 }, { "tags", "new" } },
          { { "id", 5 }, { "product_version", 8.17 }, { "tags", "old" } }, "id=5 name=Pad product_version=8.27 tags=new" },
        { "a preset file's link is not copied", { { "id", 5 } }, { { "id", 5 }, { "download_link", "https://x/Pad.fx" } },
          "id=5 name=Pad product_name=#" },
        { "other links are", { { "id", 5 } }, { { "id", 5 }, { "download_link", "https://x/Pad.zip" } },
          "download_link=https://x/Pad.zip id=5 name=Pad product_name=#" },
        { "group keys go", { { "id", 5 }, { "group", "g" }, { "userEmail", "u" } }, { { "id", 5 }, { "preset_group", "h" } },
          "id=5 name=Pad product_name=#" },
        { "another id, same pack: replaced", { { "id", 5 }, { "pack", "Core" }, { "tags", "a" } },
          { { "id", 6 }, { "pack", "core" } }, "id=6 name=Pad pack=core product_name=#" },
        { "another id, other pack: kept", { { "id", 5 }, { "pack", "Core" } }, { { "id", 6 }, { "pack", "User" } },
          "id=5 name=Pad pack=Core" },
    };

    for (const auto& c : cases)
    {
        // The index is emptied so that no property of the row before survives. Asking for "Pad"
        // then makes a new entry with only its name, and as a ValueTree refers to shared data,
        // what is set on it below lands in the index.
        p->presetsTree.removeAllChildren (nullptr);
        auto entry = p->getPresetEntry ("Pad");

        for (const auto& [key, value] : c.entry)
            entry.setProperty (key, value, nullptr);

        auto incoming = preset ({});

        for (const auto& [key, value] : c.incoming)
            incoming.setProperty (key, value, nullptr);

        p->setPresetInfo (incoming);
        EXPECT_EQ (propertiesOf (p->getPresetEntry ("Pad")), juce::String (c.expected).replace ("#", p->getName())) << c.what;
    }
}

TEST_F (PresetStore, ANewerStoreVersionIsDownloadedWhileTheOldFileStays)
{
    const auto old = p->getPresetFolder().getChildFile ("User/Pad.fx");
    old.getParentDirectory().createDirectory();
    old.replaceWithText ("<Preset name=\"Pad\" state=\"00\"/>");

    auto entry = p->getPresetEntry ("Pad");
    entry.setProperty ("id", 5, nullptr);
    entry.setProperty ("product_version", 8.17, nullptr);

    // The last requested name is static and may still hold a value from another test, so it is
    // cleared to prove that this merge sets it.
    InternalPlugin::setLastRequestedPresetName ({});
    p->setPresetInfo (preset ({ { "id", 5 }, { "product_version", 8.27 } }));

    EXPECT_EQ (InternalPlugin::getLastRequestedPresetName(), "Pad");
    EXPECT_TRUE (old.existsAsFile()) << "the stored preset stays until the new one is here";
    // The entry refers to the same data as the index, so it shows the merged version. Casting the
    // stored double to float makes the exact comparison hold.
    EXPECT_EQ ((float) entry.getProperty ("product_version"), 8.27f);
    ASSERT_TRUE (fervor::test::pumpUntil ([&] { return server.requestsFor ("presets/download_preset/") == 1; }, 20000));
}

TEST_F (PresetStore, NothingIsMergedWhileAJobHoldsTheStateLock)
{
    std::atomic<bool> held { false }, release { false };
    // The lock is taken on a second thread because a juce::CriticalSection can be entered again by
    // the thread that holds it, so a lock held here would keep nothing out.
    std::thread job ([&]
    {
        const juce::ScopedLock sl (p->getStateLock());
        held = true;

        while (! release)
            juce::Thread::sleep (1);
    });

    // Without this wait the merge could run before the job has the lock and would then go through.
    while (! held)
        juce::Thread::sleep (1);

    // The call has to give up instead of waiting: release is set only after it returns, so a
    // blocking merge would hang the test here.
    p->setPresetInfo (preset ({ { "id", 5 }, { "tags", "x" } }));
    release = true;
    job.join();
    EXPECT_FALSE (p->getPresetEntry ("Pad").hasProperty ("id"));
}

TEST_F (PresetStore, ARefreshAsksTheStoreByNameOrPresetName)
{
    // The name is put under preset_name alone, so the refresh has to find it there.
    p->getPresetInfo().setProperty ("preset_name", "Only Preset Name", nullptr);
    p->requestPresetRefresh (false);
    EXPECT_EQ (p->presetRefreshRequests.load(), 0) << "an effect inside another processor never asks";

    p->setUpTopLevel();
    ASSERT_TRUE (fervor::test::waitUntilIdle (*p));
    p->requestPresetRefresh (false);
    ASSERT_TRUE (fervor::test::pumpUntil ([&] { return server.requestsFor ("presets/get_preset/") == 1; }, 20000));

    for (const auto& r : server.requests())
        if (r.path == "presets/get_preset/")
            EXPECT_EQ (r.field ("preset_name"), "Only Preset Name");
}

// Without an asset each question has a neutral answer: an invalid tree, an empty link, no file and
// the id -1. The links are then added from the weakest to the strongest, each taking over from the
// last: preview_link, audio_link, download_link.
TEST_F (PresetStore, AssetLinksAndLocalFiles)
{
    EXPECT_FALSE (p->getAssetTree().isValid());
    EXPECT_TRUE (p->getAssetLink().isEmpty());
    EXPECT_EQ (p->getAssetLocalFile(), juce::File());
    EXPECT_EQ (p->getAssetId(), -1);

    auto asset = p->getPresetInfo().getOrCreateChildWithName ("asset", nullptr);
    asset.setProperty ("preview_link", "https://store.example/clips/room_p.mp3", nullptr);
    EXPECT_EQ (p->getAssetLink().toString (false), "https://store.example/clips/room_p.mp3");
    asset.setProperty ("audio_link", "https://store.example/clips/room.wav", nullptr);
    EXPECT_EQ (p->getAssetLink().toString (false), "https://store.example/clips/room.wav");
    asset.setProperty ("download_link", "https://store.example/clips/room.flac", nullptr);
    EXPECT_EQ (p->getAssetLink().toString (false), "https://store.example/clips/room.flac");
    EXPECT_EQ (p->getAssetLocalFile().getFileName(), "room.flac");
}

TEST_F (PresetStore, AssetRepliesAreMergedOnlyForTheirAsset)
{
    const auto link = server.baseAddress() + "media/room.wav";
    server.serve ("media/room.wav", FakeWebService::Reply::bytes (juce::MemoryBlock ("RIFF", 4)));

    // An assetId of -1 means that the preset has no asset yet. A reply counts only if it has an id
    // other than -1, and that id is the asset's own or there is no asset to contradict it.
    struct Case { const char* what; int assetId; std::vector<std::pair<const char*, juce::var>> reply; bool applied; };
    const Case cases[] = {
        { "no id", -1, { { "title", "t" } }, false },
        { "id -1", -1, { { "id", -1 }, { "title", "t" } }, false },
        { "another asset", 5, { { "id", 6 }, { "title", "t" } }, false },
        { "this asset", 5, { { "id", 5 }, { "title", "t" } }, true },
        { "no asset yet", -1, { { "id", 8 }, { "title", "t" } }, true },
    };

    for (const auto& c : cases)
    {
        // This drops the asset of the row before; otherwise a title taken over earlier could make
        // a refused reply look applied.
        p->resetPresetInfo();

        if (c.assetId != -1)
            p->getPresetInfo().getOrCreateChildWithName ("asset", nullptr).setProperty ("id", c.assetId, nullptr);

        juce::ValueTree reply ("response");

        for (const auto& [key, value] : c.reply)
            reply.setProperty (key, value, nullptr);

        p->applyAssetInfo (reply);
        EXPECT_EQ (p->getAssetTree().hasProperty ("title"), c.applied) << c.what;
    }

    // Ownership is granted by a reply, never withdrawn; a missing file is fetched.
    p->resetPresetInfo();
    juce::ValueTree reply ("response");
    // The reply says "Owned" while the asset keeps "owned". The first reply also gives the asset
    // its id 9, so the second one matches it and only the false is not taken over.
    reply.setProperty ("id", 9, nullptr).setProperty ("Owned", true, nullptr).setProperty ("download_link", link, nullptr);
    p->applyAssetInfo (reply);
    EXPECT_TRUE ((bool) p->getAssetTree().getProperty ("owned"));
    reply.setProperty ("Owned", false, nullptr);
    p->applyAssetInfo (reply);
    EXPECT_TRUE ((bool) p->getAssetTree().getProperty ("owned"));
    ASSERT_TRUE (fervor::test::pumpUntil ([&] { return p->getAssetLocalFile().existsAsFile(); }, 20000));
    p->getAssetLocalFile().deleteFile();
}

TEST_F (PresetStore, AssetQuestionsToTheStore)
{
    const char* path = "audioclip/get_audio_info/";

    // Synchronous by id: the asset is emptied, then takes the reply for its id.
    server.serve (path, FakeWebService::Reply::json (R"({"id": 5, "title": "Room"})"));
    p->getPresetInfo().getOrCreateChildWithName ("asset", nullptr).setProperty ("id", 5, nullptr).setProperty ("stale", 1, nullptr);
    p->requestAssetInfo (true);
    EXPECT_EQ (p->getAssetTree().getProperty ("title").toString(), "Room");
    EXPECT_FALSE (p->getAssetTree().hasProperty ("stale"));

    // A reply for another id leaves only the emptied asset.
    server.serve (path, FakeWebService::Reply::json (R"({"id": 6, "title": "Hall"})"));
    p->getAssetTree().setProperty ("id", 5, nullptr);
    p->requestAssetInfo (true);
    // The title "Room" from the first reply was still there before this request, so its absence
    // shows both that the asset was emptied and that "Hall" was refused.
    EXPECT_FALSE (p->getAssetTree().hasProperty ("title"));

    // By the sample bank's name when there is no id.
    server.clearRequests();
    server.serve (path, FakeWebService::Reply::json (R"({"id": 11, "title": "Bank"})"));
    p->resetPresetInfo();
    p->getPresetInfo().setProperty ("SampleBankName", "Strings", nullptr);
    p->requestAssetInfo (true);
    ASSERT_EQ (server.requestsFor (path), 1);
    EXPECT_EQ (server.requests().back().field ("filename"), "Strings_sample.flac");
    EXPECT_EQ (p->getAssetId(), 11);

    // A store-market link asks once per asset, however often it is read.
    server.clearRequests();
    p->resetPresetInfo();
    p->getPresetInfo().getOrCreateChildWithName ("asset", nullptr).setProperty ("id", 12, nullptr)
        .setProperty ("download_link", "https://store.example/audio-market/a.wav", nullptr);

    for (int i = 0; i < 5; ++i)
        p->getAssetLink();

    ASSERT_TRUE (fervor::test::pumpUntil ([&] { return server.requestsFor (path) == 1; }, 20000));
    // A second request could come late, so pending messages get a chance to run before the count
    // is checked again.
    EXPECT_TRUE (fervor::test::drainMessageQueue (3));
    EXPECT_EQ (server.requestsFor (path), 1);
}

TEST_F (PresetStore, PurchasesAreRecorded)
{
    p->setPresetOwned (false);
    EXPECT_FALSE (p->getPresetInfo().hasProperty ("owned"));
    p->setPresetOwned (true);
    EXPECT_TRUE ((bool) p->getPresetInfo().getProperty ("owned"));

    // Recording a purchase does not create an asset, so the flag sticks only once there is one.
    p->setAssetOwned (true);
    EXPECT_FALSE (p->getAssetTree().isValid()) << "no asset, nothing to own";
    p->getPresetInfo().getOrCreateChildWithName ("asset", nullptr);
    p->setAssetOwned (true);
    EXPECT_TRUE ((bool) p->getAssetTree().getProperty ("owned"));
}
