// The requests that change something on the server, against the fake web service: the store
// purchases (what is sent, what each answer does, one purchase per click, never a wait on the
// message thread), the purchase confirmation, the additions to packs and the uploads.

#include "OnlineTestSupport.h"

#include <optional>

#include <unistd.h>

using namespace fervor::test;
using Reply = FakeWebService::Reply;

namespace
{
// Each kind stands for an address (pathOf), a word for failure texts (nameOf) and a client method
// (purchase). A further kind needs a branch in all three: the two conditional chains would
// otherwise treat it as a preset without a word.
enum class Kind { clip, pack, preset };

// The same string sets up the reply, is compared with the path the service received and finds the
// cached reply, so it must match the client's address to the last character. The clip address ends
// without a slash, the other two with one.
const char* pathOf (Kind kind)
{
    return kind == Kind::clip ? "clips/purchase" : kind == Kind::pack ? "presets/purchase_pack/" : "presets/purchase/";
}

const char* nameOf (Kind kind)
{
    return kind == Kind::clip ? "clip" : kind == Kind::pack ? "pack" : "preset";
}

// Passes on the client's own answer: true when the purchase was started, false when the click was
// turned down. In these tests a turned-down click never runs its callback either.
bool purchase (API_Adaptor& client, Kind kind, int id, API_Adaptor::PurchaseDone done = {})
{
    switch (kind)
    {
        case Kind::clip:   return client.purchaseClip (id, std::move (done));
        case Kind::pack:   return client.purchasePack (id, std::move (done));
        case Kind::preset: return client.purchasePreset (id, std::move (done));
    }

    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // that checks enum switches can still point out a kind without a case.
    return false;
}

/** A file of the given size that takes no room on disk. */
juce::File sparseFile (const juce::String& name, juce::int64 size)
{
    auto file = userDataFolder.getChildFile ("uploads").getChildFile (name);
    file.getParentDirectory().createDirectory();
    file.create();
    // truncate() lengthens a file but does not create one, so the folder and the empty file have
    // to exist first. The check is an EXPECT because an ASSERT cannot be used in a function that
    // returns a value.
    EXPECT_EQ (::truncate (file.getFullPathName().toRawUTF8(), (off_t) size), 0);
    return file;
}

// Builds on the signed-out account of the base fixture, so a test that needs a user calls
// signInAs() itself. Message texts are captured from the start, which lets a test compare
// everything shown, or show that nothing was.
class Purchases : public WebClientTest
{
protected:
    void SetUp() override
    {
        WebClientTest::SetUp();
        captureMessages();
    }

    void TearDown() override
    {
        // A test may end with an answer still held back, as the one with the silent reply does, so
        // the service is let go before the folder and the account are cleared.
        server.releaseStalls();
        userDataFolder.getChildFile ("uploads").deleteRecursively();
        WebClientTest::TearDown();
    }

    // Sets the email and the id together. The purchases send the id as user_id, while a preset
    // upload names the user by email.
    void signInAs (int userId)
    {
        signIn ("ann@example.com");
        shared->getUserTree().setProperty ("id", userId, nullptr);
    }

    // Gives a void value when the child or its property is missing, because an invalid ValueTree
    // answers getProperty() with void. A balance never stored can so be told from a balance of 0.
    juce::var storedBalance() const
    {
        return shared->getUserTree().getChildWithName ("Cobblewick").getProperty ("balance");
    }

    /** Runs the message loop until the client's purchase and background requests have ended. */
    static bool waitForBackground (API_Adaptor& client)
    {
        // Watches two things: the running purchase and the number of background requests, which
        // covers thumbnails and additions to packs. Queued calls are not covered; those need
        // waitUntilIdle(). The final drain delivers what was posted to the message thread by then.
        return pumpUntil ([&] { return ! client.isPurchasing() && client.getNumBackgroundRequests() == 0; }, 30000)
            && drainMessageQueue();
    }

};

// Adds nothing of its own; it gives the upload tests their own group name while they keep the
// sign-in, the message capture and the removal of the uploads folder.
class Uploads : public Purchases {};
} // namespace

//==============================================================================
TEST_F (Purchases, NobodySignedInSeesNotLoggedInAndNothingIsSent)
{
    for (auto kind : { Kind::clip, Kind::pack, Kind::preset })
    {
        shownMessages().clear();
        API_Adaptor client;
        bool called = false;

        EXPECT_FALSE (purchase (client, kind, 5, [&] (bool) { called = true; })) << nameOf (kind);
        EXPECT_EQ (shownMessages().joinIntoString ("|"), "Not Logged In!") << nameOf (kind);
        EXPECT_FALSE (client.isPurchasing());
        // A callback posted by mistake would arrive only through the message loop, so the loop
        // runs before the flag is checked.
        EXPECT_TRUE (drainMessageQueue (2));
        EXPECT_FALSE (called);
    }

    // A user id of -1 counts as nobody, whatever else the account holds.
    signInAs (-1);
    API_Adaptor client;
    EXPECT_FALSE (client.purchasePreset (5));
    EXPECT_TRUE (drainMessageQueue (2));
    // The requests are not cleared anywhere in this test, so this one count covers the three kinds
    // without a user as well as the user id of -1.
    EXPECT_EQ (server.numRequests(), 0);
}

// A user is signed in here, so the refusal comes from the clip id alone, and unlike a missing
// sign-in it shows no message.
TEST_F (Purchases, AClipIdOfMinusOneBuysNothingAndSaysNothing)
{
    signInAs (7);
    API_Adaptor client;

    EXPECT_FALSE (client.purchaseClip (-1));
    EXPECT_TRUE (drainMessageQueue (2));
    EXPECT_TRUE (shownMessages().isEmpty());
    EXPECT_EQ (server.numRequests(), 0);
}

TEST_F (Purchases, EachPurchaseSendsTheUserAndTheItem)
{
    signInAs (7);

    const std::tuple<Kind, const char*, const char*> rows[] = {
        { Kind::clip,   "GET",  "user_id=7|clip_id=31" },   // the fields in the address, no body
        { Kind::pack,   "POST", "user_id=7|pack_id=31" },
        { Kind::preset, "POST", "user_id=7|preset_id=31" },
    };

    for (const auto& [kind, method, fields] : rows)
    {
        server.serve (pathOf (kind), Reply::json (R"({"balance": 1})"));
        // The record is emptied in each round so that the single request expected below is this
        // round's own.
        server.clearRequests();
        API_Adaptor client;

        ASSERT_TRUE (purchase (client, kind, 31));
        ASSERT_TRUE (waitForBackground (client));

        const auto sent = server.requests();
        ASSERT_EQ (sent.size(), 1u) << nameOf (kind);
        EXPECT_EQ (sent[0].method, method) << nameOf (kind);
        EXPECT_EQ (sent[0].path, pathOf (kind)) << nameOf (kind);
        juce::StringArray sentFields;

        for (const auto& [name, value] : sent[0].fields)
            sentFields.add (name + "=" + value);

        // Joining the fields checks names, values, order and number at once: a pack must give
        // exactly "user_id=7|pack_id=31", and one field too many would fail.
        EXPECT_EQ (sentFields.joinIntoString ("|"), fields) << nameOf (kind);
    }

    // A pack or a preset of id -1 is asked for as it is.
    server.clearRequests();
    // The same id of -1 that stops a clip purchase before it is sent must reach the server here.
    API_Adaptor client;
    ASSERT_TRUE (client.purchasePack (-1));
    ASSERT_TRUE (waitForBackground (client));
    ASSERT_EQ (server.numRequests(), 1);
    EXPECT_EQ (server.requests()[0].field ("pack_id"), "-1");
}

// Runs each row as a purchase of its own and checks every visible effect: the callback's value,
// the text shown, the stored balance, the change messages and the cached reply.
TEST_F (Purchases, EachAnswerHasItsOutcome)
{
    struct Row
    {
        const char* name;
        Kind kind;
        Reply reply;
        bool owned;
        const char* shownText;
        std::optional<double> balance;   // kept in the user tree; none: untouched
        int changeMessages;
    };

    // A balance in the reply makes it a purchase, even beside an error. Without one, the exact
    // text "Already Owned" counts as owned for clips and presets but not for packs, and other
    // errors are shown as they are, or as "Purchase Failed!" when empty. The balance passes
    // through single precision: 19.99 becomes the nearest float, 19.989999771118164 as a double,
    // while 12.5, 3 and 7.25 are exact.
    const Row rows[] = {
        { "clip bought", Kind::clip, Reply::json (R"({"balance": 12.5})"), true, "Purchase Complete!", 12.5, 1 },
        { "preset bought", Kind::preset, Reply::json (R"({"balance": 3})"), true, "Purchase Complete!", 3.0, 1 },
        { "the balance as text", Kind::preset, Reply::json (R"({"balance": "7.25"})"), true, "Purchase Complete!", 7.25, 1 },
        { "a single-precision balance", Kind::clip, Reply::json (R"({"balance": 19.99})"), true, "Purchase Complete!", 19.989999771118164, 1 },
        { "pack bought: no balance kept", Kind::pack, Reply::json (R"({"balance": 12.5})"), true, "Purchase Complete!", std::nullopt, 1 },
        { "a balance and an error is a purchase", Kind::clip, Reply::json (R"({"balance": 2, "error_message": "x"})"), true, "Purchase Complete!", 2.0, 1 },
        { "clip already owned", Kind::clip, Reply::json (R"({"error_message": "Already Owned"})"), true, "", std::nullopt, 0 },
        { "preset already owned", Kind::preset, Reply::json (R"({"error_message": "Already Owned"})"), true, "", std::nullopt, 0 },
        { "pack already owned", Kind::pack, Reply::json (R"({"error_message": "Already Owned"})"), false, "Already Owned", std::nullopt, 0 },
        { "other letter case, clip", Kind::clip, Reply::json (R"({"error_message": "already owned"})"), false, "already owned", std::nullopt, 0 },
        { "other letter case, preset", Kind::preset, Reply::json (R"({"error_message": "ALREADY OWNED"})"), false, "ALREADY OWNED", std::nullopt, 0 },
        { "refused", Kind::preset, Reply::json (R"({"error_message": "Not enough credit"})"), false, "Not enough credit", std::nullopt, 0 },
        { "refused without words", Kind::clip, Reply::json (R"({"error_message": ""})"), false, "Purchase Failed!", std::nullopt, 0 },
        { "an empty object", Kind::pack, Reply::json ("{}"), false, "Purchase Failed!", std::nullopt, 0 },
        { "not JSON", Kind::clip, Reply::json ("<html>busy</html>"), false, "Purchase Failed!", std::nullopt, 0 },
        { "no answer", Kind::preset, Reply::closed(), false, "Purchase Failed!", std::nullopt, 0 },
        { "not found", Kind::clip, Reply::bytes ({}, 404), false, "Purchase Failed!", std::nullopt, 0 },
    };

    for (const auto& row : rows)
    {
        // Drops the balance of the row before; otherwise a row that expects none would find the
        // older value. It also removes the account, hence the new sign-in.
        shared->clearUserData();
        signInAs (7);
        shownMessages().clear();
        server.serve (pathOf (row.kind), row.reply);

        API_Adaptor client;
        ChangeCounter changes (client);
        // A list rather than a flag, so that a callback run twice would show as well as a wrong
        // value.
        std::vector<bool> outcomes;

        ASSERT_TRUE (purchase (client, row.kind, 9, [&] (bool owned) { outcomes.push_back (owned); })) << row.name;
        ASSERT_TRUE (waitForBackground (client)) << row.name;
        ASSERT_TRUE (drainMessageQueue (2));

        ASSERT_EQ (outcomes.size(), 1u) << row.name;
        EXPECT_EQ (outcomes[0], row.owned) << row.name;
        EXPECT_EQ (shownMessages().joinIntoString ("|"), row.shownText) << row.name;
        EXPECT_EQ (changes.count.load(), row.changeMessages) << row.name;

        if (row.balance.has_value())
            EXPECT_EQ ((double) storedBalance(), *row.balance) << row.name;
        else
            EXPECT_TRUE (storedBalance().isVoid()) << row.name;

        // Whatever it says, the answer is the newest reply to the purchase's address.
        const auto cached = client.findResponse (juce::URL (server.baseAddress() + pathOf (row.kind)));
        // The lookup address has no parameters although the purchase had some, and toString
        // (false) leaves them out of the comparison too.
        EXPECT_EQ (cached.url.toString (false), server.baseAddress() + pathOf (row.kind)) << row.name;
    }
}

TEST_F (Purchases, AnEmptyAnswerLeavesAnEmptyReplyInTheCache)
{
    signInAs (7);
    server.serve ("clips/purchase", Reply::closed());
    API_Adaptor client;

    ASSERT_TRUE (client.purchaseClip (4));
    ASSERT_TRUE (waitForBackground (client));

    const auto cached = client.findResponse (juce::URL (server.baseAddress() + "clips/purchase"));
    // The entry keeps the address of the request with its values, user 7 and clip 4, although the
    // connection closed without an answer.
    EXPECT_EQ (cached.url.getParameterValues().joinIntoString ("|"), "7|4");
    EXPECT_EQ (cached.tree.getNumProperties() + cached.tree.getNumChildren(), 0);
    EXPECT_EQ (shownMessages().joinIntoString ("|"), "Purchase Failed!");
}

TEST_F (Purchases, ADoubleClickSendsOnePurchaseAndTheMessageThreadNeverWaits)
{
    signInAs (7);

    for (auto kind : { Kind::clip, Kind::pack, Kind::preset })
    {
        // A service of its own per kind: once released, a service holds nothing back any more.
        FakeWebService service;
        setBaseAddress (service.baseAddress());
        // The long delay keeps the answer from arriving by itself while the further clicks are
        // tried; releaseStalls() lets it go.
        service.serve (pathOf (kind), Reply::json (R"({"balance": 1})", 60000));
        API_Adaptor client;
        int outcomes = 0;

        // The first click returns while the service still holds its answer back.
        ASSERT_TRUE (purchase (client, kind, 3, [&] (bool) { ++outcomes; }));
        // Waits until the request has reached the service, so the clicks below meet a purchase
        // that is really under way.
        ASSERT_TRUE (pumpUntil ([&] { return service.numRequests() == 1; }, 10000)) << nameOf (kind);
        EXPECT_TRUE (client.isPurchasing());

        // The second click, and a click on another item, do nothing while the first is on its way.
        EXPECT_FALSE (purchase (client, kind, 3, [&] (bool) { ++outcomes; })) << nameOf (kind);
        // Item 4 is refused too: the limit is one purchase per client, not per item. All callbacks
        // raise the same counter, so an outcome count of 1 also shows that the refused clicks were
        // never called back.
        EXPECT_FALSE (purchase (client, kind, 4, [&] (bool) { ++outcomes; })) << nameOf (kind);

        service.releaseStalls();
        ASSERT_TRUE (waitForBackground (client));
        EXPECT_EQ (service.requestsFor (pathOf (kind)), 1) << nameOf (kind);
        EXPECT_EQ (outcomes, 1) << nameOf (kind);

        // Once the outcome is in, the next click buys again.
        ASSERT_TRUE (purchase (client, kind, 4, [&] (bool) { ++outcomes; }));
        ASSERT_TRUE (waitForBackground (client));
        EXPECT_EQ (service.requestsFor (pathOf (kind)), 2) << nameOf (kind);
        EXPECT_EQ (outcomes, 2) << nameOf (kind);
        EXPECT_EQ (shownMessages().joinIntoString ("|"), "Purchase Complete!|Purchase Complete!") << nameOf (kind);
        shownMessages().clear();
    }

    // The last round's service is gone once the loop ends, so the address goes back to the
    // fixture's own server.
    setBaseAddress (server.baseAddress());
}

TEST_F (Purchases, AClientThatGoesCancelsItsPurchaseAndHearsNothing)
{
    signInAs (7);
    server.serve ("presets/purchase/", Reply::silent());
    bool called = false;

    {
        API_Adaptor client;
        ASSERT_TRUE (client.purchasePreset (3, [&] (bool) { called = true; }));
        // The client must go while its request is with the service; leaving the block earlier
        // could cancel a purchase not yet sent. The flag lives outside the block so that a late
        // callback would still have a valid target.
        ASSERT_TRUE (waitForRequests (1));
    }

    EXPECT_TRUE (drainMessageQueue (2));
    EXPECT_FALSE (called);
    EXPECT_TRUE (shownMessages().isEmpty());
}

TEST_F (Purchases, TheConfirmationIsQueuedWithTheUserEvenWhenNobodyIsSignedIn)
{
    for (const auto& [userId, expected] : { std::pair<int, const char*> { 7, "7" }, { -1, "-1" } })
    {
        shared->clearUserData();

        // For -1 the account is left empty instead of being given that id, so the "-1" expected
        // below is what the client sends when there is no user.
        if (userId != -1)
            signInAs (userId);

        server.clearRequests();
        API_Adaptor client;
        client.confirmStorePurchase (55);
        // The confirmation goes through the client's queue, unlike a purchase, so the wait is for
        // the queue and its worker.
        ASSERT_TRUE (waitUntilIdle (client));

        ASSERT_EQ (server.numRequests(), 1);
        const auto sent = server.requests()[0];
        EXPECT_EQ (sent.method, "POST");
        EXPECT_EQ (sent.path, "presets/CW_asset_purchased/");
        EXPECT_EQ (sent.fieldNames().joinIntoString ("|"), "user_id|id");
        EXPECT_EQ (sent.field ("user_id"), expected);
        EXPECT_EQ (sent.field ("id"), "55");
    }
}

//==============================================================================
TEST_F (Uploads, APresetGoesWithItsFileAndWithoutItsSoundData)
{
    signInAs (7);
    auto file = userDataFolder.getChildFile ("uploads").getChildFile ("Warm Pad.fx");
    file.getParentDirectory().createDirectory();
    file.replaceWithText ("<Preset/>");

    struct Row
    {
        const char* name;
        int assetId;          // -2: no asset child
        const char* fields;
    };

    // The tree's State, owned and empty comments are not sent. What remains keeps the tree's
    // order, then come the version, the asset's id as audio_clip and the email. An asset with id
    // -1 sends the same fields as no asset at all.
    const Row rows[] = {
        { "with an asset", 12, "name|pack|tags|product_version|audio_clip|user_email" },
        { "an asset without an id", -1, "name|pack|tags|product_version|user_email" },
        { "no asset", -2, "name|pack|tags|product_version|user_email" },
    };

    for (const auto& row : rows)
    {
        // Built anew for each row because the upload writes product_version into the caller's
        // tree, and a leftover would hide a row in which that did not happen.
        juce::ValueTree preset ("Preset");
        preset.setProperty ("name", "Warm Pad", nullptr)
              .setProperty ("State", "0a0b", nullptr)
              .setProperty ("pack", "Strings", nullptr)
              .setProperty ("owned", true, nullptr)
              .setProperty ("comments", "", nullptr)
              .setProperty ("tags", "soft", nullptr);

        if (row.assetId != -2)
            preset.appendChild (juce::ValueTree ("asset").setProperty ("id", row.assetId, nullptr), nullptr);

        server.clearRequests();
        API_Adaptor client;
        ChangeCounter changes (client);
        client.uploadPreset (preset, file);
        ASSERT_TRUE (waitUntilIdle (client));

        // The caller's tree carries the version it was sent with.
        EXPECT_EQ (preset.getProperty ("product_version").toString(), "8.27") << row.name;

        ASSERT_EQ (server.numRequests(), 1) << row.name;
        const auto sent = server.requests()[0];
        EXPECT_EQ (sent.method, "POST");
        EXPECT_EQ (sent.path, "presets/upload_preset/");
        EXPECT_EQ (sent.fieldNames().joinIntoString ("|"), row.fields) << row.name;
        EXPECT_EQ (sent.field ("name"), "Warm Pad");
        EXPECT_EQ (sent.field ("product_version"), "8.27");
        EXPECT_EQ (sent.field ("user_email"), "ann@example.com");

        if (row.assetId >= 0)
            EXPECT_EQ (sent.field ("audio_clip"), juce::String (row.assetId));

        ASSERT_EQ (sent.files.size(), 1u);
        EXPECT_EQ (sent.files[0].field, "preset_file");
        EXPECT_EQ (sent.files[0].fileName, "Warm Pad.fx");
        EXPECT_EQ (sent.files[0].mimeType, "txt");
        EXPECT_EQ (sent.files[0].data.toString(), "<Preset/>");

        // Its reply comes to the owner like any queued reply.
        EXPECT_GE (changes.count.load(), 1);
    }
}

// Nobody is signed in here, and both requests go all the same. The checks by index count on them
// reaching the service in the order of the calls.
TEST_F (Uploads, AThumbnailAndAnAdditionToAPackGoInTheBackground)
{
    auto picture = userDataFolder.getChildFile ("uploads").getChildFile ("cover.jpg");
    picture.getParentDirectory().createDirectory();
    picture.replaceWithText ("jpeg");

    API_Adaptor client;
    ChangeCounter changes (client);
    client.setAudioThumbnail (21, picture);
    client.addPresetToPack (8, 3);
    ASSERT_TRUE (waitForBackground (client));
    // Gives a change message posted by mistake the time to arrive before the count is compared
    // with 0.
    ASSERT_TRUE (drainMessageQueue (2));

    const auto sent = server.requests();
    ASSERT_EQ (sent.size(), 2u);
    EXPECT_EQ (sent[0].method, "POST");
    EXPECT_EQ (sent[0].path, "audioclip/set_audio_thumbnail/");
    EXPECT_EQ (sent[0].fieldNames().joinIntoString ("|"), "id");
    EXPECT_EQ (sent[0].field ("id"), "21");
    ASSERT_EQ (sent[0].files.size(), 1u);
    EXPECT_EQ (sent[0].files[0].field, "thumb_file");
    EXPECT_EQ (sent[0].files[0].fileName, "cover.jpg");
    EXPECT_EQ (sent[0].files[0].mimeType, "image/png");   // whatever the picture's kind
    EXPECT_EQ (sent[0].files[0].data.toString(), "jpeg");

    EXPECT_EQ (sent[1].path, "presets/add_preset_to_pack/");
    EXPECT_EQ (sent[1].fieldNames().joinIntoString ("|"), "preset_id|pack_id");
    EXPECT_EQ (sent[1].field ("preset_id"), "8");
    EXPECT_EQ (sent[1].field ("pack_id"), "3");

    // Their answers are read and dropped.
    EXPECT_EQ (client.getNumResponses(), 0);
    EXPECT_EQ (changes.count.load(), 0);
}

TEST_F (Uploads, FilesThatMayNotGoAreNotSent)
{
    signInAs (7);
    // A folder with an audio file's name shows that the extension alone does not let a path
    // through.
    const auto folder = userDataFolder.getChildFile ("uploads").getChildFile ("a folder.wav");
    folder.createDirectory();

    API_Adaptor client;
    // One byte over the limit is the smallest size that must be refused; the sparse file makes
    // that cheap to test.
    client.setAudioThumbnail (1, sparseFile ("huge.png", API_Adaptor::maxThumbnailBytes + 1));
    client.setAudioThumbnail (1, juce::File());
    client.setAudioThumbnail (1, userDataFolder.getChildFile ("uploads").getChildFile ("missing.png"));
    client.setAudioThumbnail (1, folder);
    EXPECT_FALSE (client.uploadAudioClip (sparseFile ("huge.wav", API_Adaptor::maxAudioClipBytes + 1), {}).isValid());
    EXPECT_FALSE (client.uploadAudioClip (folder, {}).isValid());
    EXPECT_FALSE (client.uploadAudioClip (userDataFolder.getChildFile ("uploads").getChildFile ("missing.wav"), {}).isValid());
    // Thumbnails go in the background and return nothing to check, so one sent wrongly would show
    // only in the request count, and only after this wait.
    ASSERT_TRUE (waitForBackground (client));

    // Nobody signed in: no audio clip goes.
    shared->clearUserData();
    // Two dots on purpose: cutting at the first would give the title "Room", cutting at the last
    // gives "Room.v2".
    auto clip = userDataFolder.getChildFile ("uploads").getChildFile ("Room.v2.wav");
    clip.replaceWithText ("RIFF");
    EXPECT_FALSE (client.uploadAudioClip (clip, "Vaultsong").isValid());

    EXPECT_EQ (server.numRequests(), 0);

    // Signed in, the same clip goes, named without its last extension only.
    signInAs (7);
    server.serve ("audioclip/upload_audio/", Reply::json (R"({"id": 5})"));
    // This call returns the server's reply itself, so the request can be counted straight away
    // without a wait.
    const auto reply = client.uploadAudioClip (clip, "Vaultsong");
    EXPECT_EQ ((int) reply.getProperty ("id"), 5);
    ASSERT_EQ (server.numRequests(), 1);
    EXPECT_EQ (server.requests()[0].field ("title"), "Room.v2");
}
