// The cells of the table view: the text of every column rule, the links, where a store address
// maps in the Downloads folder, the buy button (enabling, and the purchase the fake service
// receives), the content editor's menu and the drag image.

#include "PresetBrowserTestSupport.h"

#include "core/SharedConstants.h"
#include "online/LinkToLocalFile.h"
#include "preset_browser/CellComponent.h"
#include "preset_browser/OpenUrlStreamWithTimeout.h"
#include "preset_browser/ValueTreeTable.h"

#include <thread>

using namespace fervor::test;
using Reply = FakeWebService::Reply;

namespace
{
// Fixture that gives a test a table over an initially empty tree of rows, on top of the fake
// service and folders of the base fixture. Cells point to the table, so they are created inside a
// test and end with it, before the table goes.
class Cells : public BrowserTest
{
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        rows = juce::ValueTree ("presets");
        table = std::make_unique<ValueTreeTable> (rows);
    }

    void TearDown() override
    {
        // The table owns the web client the cells use, so it goes before the base fixture is taken
        // down.
        table.reset();
        BrowserTest::TearDown();
    }

    // Makes a cell for one row and column. A ValueTree is a handle to shared data, so what the
    // cell writes to its row shows up in the test's own variable. The height of 20 also fixes the
    // size of the buy button checked below.
    std::unique_ptr<CellComponent> cellFor (const juce::ValueTree& row, const juce::String& key)
    {
        auto cell = std::make_unique<CellComponent> (table.get(), row, key);
        cell->setSize (120, 20);
        return cell;
    }

    juce::ValueTree rows;
    std::unique_ptr<ValueTreeTable> table;
};

// One line of the text table: the row, the column asked for and the text expected. The first field
// is printed when a check fails.
struct TextCase
{
    const char* what;
    juce::ValueTree row;
    const char* column;
    const char* expected;
};

juce::ValueTree row (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    return BrowserTest::makeRow (properties);
}
} // namespace

TEST_F (Cells, TextFollowsTheColumnRules)
{
    juce::ValueTree withChild ("Preset");
    // The genre is held in a child tree instead of a property, and its text comes from the child's
    // label. The mood child below has no property to show and ends as a dash.
    withChild.appendChild (juce::ValueTree ("genre").setProperty ("label", "ambient", nullptr), nullptr);
    withChild.appendChild (juce::ValueTree ("mood"), nullptr);

    // The aliases have an order: pack_name and pack_subdir win over pack, while producer is read
    // before artist. Cents appear only when there are some, 3725 seconds split into 1 h, 2 min and
    // 5 s, and a bpm of 127.8 is cut, not rounded. A row that does not exist still has a text,
    // which depends on the column: a dash, nothing or "Owned".
    const TextCase cases[] = {
        { "plain property, first letter raised", row ({ { "name", "bright pad" } }), "name", "Bright pad" },
        { "name falls back to the title", row ({ { "title", "kick 01" } }), "name", "Kick 01" },
        { "missing property", row ({ { "name", "a" } }), "comments", "-" },
        { "child of the column's type", withChild, "genre", "Ambient" },
        { "child without properties", withChild, "mood", "-" },
        { "price 0 is owned", row ({ { "price", 0 } }), "price", "Owned" },
        { "no price is owned", row ({ { "name", "a" } }), "Price", "Owned" },
        { "owned row", row ({ { "price", 5 }, { "owned", true } }), "price", "Owned" },
        { "whole price", row ({ { "price", 12 } }), "price", "$12" },
        { "price with cents", row ({ { "price", 4.5 } }), "price", "$4.50" },
        { "price 4.99", row ({ { "price", 4.99 } }), "price", "$4.99" },
        { "length under a minute", row ({ { "length", 59 } }), "length", "00:59" },
        { "length of minutes", row ({ { "length", 65 } }), "length", "01:05" },
        { "length of an hour", row ({ { "length", 3600 } }), "length", "1:00:00" },
        { "length over an hour", row ({ { "length", 3725 } }), "length", "1:02:05" },
        { "bpm whole", row ({ { "bpm", 127.8 } }), "bpm", "127" },
        { "user column reads user_name", row ({ { "user_name", "ann" } }), "user", "Ann" },
        { "user falls back to producer", row ({ { "producer", "bob" } }), "user", "Bob" },
        { "creator falls back to username", row ({ { "username", "cy" } }), "creator", "Cy" },
        { "artist falls back to producer_name", row ({ { "producer_name", "dee" } }), "artist", "Dee" },
        { "producer keeps its own", row ({ { "producer", "eve" }, { "artist", "fay" } }), "producer", "Eve" },
        { "user without any alias", row ({ { "name", "a" } }), "user", "-" },
        { "preset falls back to preset_name", row ({ { "preset_name", "lead" } }), "preset", "Lead" },
        { "pack prefers pack_name", row ({ { "pack", "old" }, { "pack_name", "new" } }), "pack", "New" },
        { "pack from pack_subdir", row ({ { "pack", "old" }, { "pack_subdir", "sub" } }), "pack", "Sub" },
        { "pack alone", row ({ { "pack", "basics" } }), "pack", "Basics" },
        { "group from group_subdir first", row ({ { "group", "g" }, { "group_subdir", "s" } }), "group", "S" },
        { "group from group_name", row ({ { "group_name", "keys" } }), "group", "Keys" },
        { "missing row in a pack column", juce::ValueTree(), "pack", "-" },
        { "missing row in a name column", juce::ValueTree(), "name", "" },
        { "missing row in a price column", juce::ValueTree(), "price", "Owned" },
    };

    for (const auto& c : cases)
    {
        // The member and the static function must agree, since the static one gives the text of a
        // row without a cell.
        EXPECT_EQ (cellFor (c.row, c.column)->cellText(), juce::String (c.expected)) << c.what;
        EXPECT_EQ (CellComponent::cellText (c.row, c.column), juce::String (c.expected)) << c.what;
    }
}

TEST_F (Cells, LinksAndDownloadAddresses)
{
    const auto base = server.baseAddress();

    struct Case
    {
        const char* what;
        juce::ValueTree row;
        juce::String link, download;
    };

    // The two addresses follow different rules. An empty path still counts as the item's link
    // because the property is there, but the download skips it and takes download_link. An id
    // turns the download into a store address even when the row has a path; without an id the path
    // itself is returned.
    const Case cases[] = {
        { "path first, by presence", row ({ { "path", "" }, { "download_link", "https://a.example/x.wav" } }), "", "https://a.example/x.wav" },
        { "download link", row ({ { "download_link", "https://a.example/x.wav" }, { "preview_link", "https://a.example/x_p.mp3" } }),
          "https://a.example/x.wav", "https://a.example/x.wav" },
        { "preview link", row ({ { "preview_link", "https://a.example/x_p.mp3" } }), "https://a.example/x_p.mp3", "https://a.example/x_p.mp3" },
        { "store clip by id", row ({ { "id", 42 }, { "path", "/data/x.wav" } }), "/data/x.wav", base + "audioclip/download/42" },
        { "local file", row ({ { "path", "/data/x.wav" } }), "/data/x.wav", "/data/x.wav" },
        { "nothing", row ({ { "name", "a" } }), "", "" },
    };

    for (const auto& c : cases)
    {
        auto cell = cellFor (c.row, "name");
        EXPECT_EQ (cell->itemLink(), c.link) << c.what;
        EXPECT_EQ (cell->downloadUrl(), c.download) << c.what;
    }
}

TEST_F (Cells, StoreAddressesMapInsideTheDownloadsFolder)
{
    // The host is dropped and the rest of the address becomes folders, with %20 decoded to a
    // space.
    EXPECT_EQ (CellComponent::downloadsFileFor ("https://store.example/media/My%20Pack/kick.wav"),
               downloadsFolder.getChildFile ("media").getChildFile ("My Pack").getChildFile ("kick.wav"));

    // Some of these leave the folder only once decoded: %2e%2e turns into two dots and ..%2F into
    // a step up. The check for staying inside therefore has to look at the decoded path.
    for (auto* escaping : { "https://store.example/../../secret.txt",
                            "https://store.example/media/%2e%2e/%2e%2e/%2e%2e/secret.txt",
                            "https://store.example//etc/passwd",
                            "https://store.example/media/..%2F..%2Fsecret" })
    {
        const auto file = CellComponent::downloadsFileFor (escaping);
        // Two results are accepted: no file, or one below the Downloads folder.
        EXPECT_TRUE (file == juce::File() || file.isAChildOf (downloadsFolder)) << escaping << " -> " << file.getFullPathName();
    }
}

TEST_F (Cells, ADownloadedCopyBecomesTheRowsPathAndIsShownAsLocal)
{
    const juce::String link ("https://store.example/media/pads/warm.wav");
    const auto local = downloadsFolder.getChildFile ("media/pads/warm.wav");
    // The copy has to exist before the cell is drawn, and its place mirrors the path part of the
    // link.
    ASSERT_TRUE (local.create());

    auto shown = row ({ { "name", "warm" }, { "download_link", link } });
    auto cell = cellFor (shown, "path");
    // Drawing has a side effect here: the cell finds the local copy and writes its full path into
    // the row. The checks of the path below depend on this call.
    const auto picture = render (*cell);

    EXPECT_EQ (shown.getProperty ("path").toString(), local.getFullPathName());
    EXPECT_EQ (cell->cellText(), local.getFullPathName());
    savePng (picture, "preset_browser/cell-local-copy");

    // The path column shows the folder that holds the file.
    const auto again = render (*cell);
    // Smoothed text blends its colour with the background, so pixels near the colour are counted
    // instead of exact matches.
    EXPECT_GT (pixels::countNear (again, again.getBounds(), juce::Colour (CellComponent::localCopyColour), 60), 5);
}

TEST_F (Cells, TheBuyButtonIsEnabledOnlyForAPricedItemNotOwned)
{
    struct Case
    {
        const char* what;
        juce::ValueTree row;
        const char* column;
        bool visible, enabled;
    };

    // Visibility depends on the column alone, and upper or lower case makes no difference.
    // Enabling depends on the row: 4.99 can be bought, while 0.5 stays visible but disabled, as
    // does a row already owned.
    const Case cases[] = {
        { "priced", row ({ { "price", 4.99 }, { "id", 3 } }), "price", true, true },
        { "owned", row ({ { "price", 4.99 }, { "owned", true } }), "price", true, false },
        { "below one dollar counts as free", row ({ { "price", 0.5 } }), "price", true, false },
        { "free", row ({ { "price", 0 } }), "Price", true, false },
        { "no price", row ({ { "name", "a" } }), "price", true, false },
        { "other column", row ({ { "price", 4.99 } }), "name", false, false },
    };

    for (const auto& c : cases)
    {
        auto cell = cellFor (c.row, c.column);
        render (*cell);
        EXPECT_EQ (cell->getBuyButton().isVisible(), c.visible) << c.what;

        if (c.visible)
        {
            EXPECT_EQ (cell->getBuyButton().isEnabled(), c.enabled) << c.what;
            // The button is a square of the cell's height at its left edge: a cell of 120 by 20
            // gives 20 by 20.
            EXPECT_EQ (cell->getBuyButton().getBounds(), juce::Rectangle<int> (0, 0, 20, 20)) << c.what;
        }
    }
}

TEST_F (Cells, BuyingAPresetSendsThePurchaseAndMarksTheRowOwned)
{
    signInAs ("ann@example.com", 12);
    // The reply is set up before the click, so that the purchase finds an answer waiting.
    server.serve ("presets/purchase/", Reply::json (R"({"balance": 10.0, "preset_id": 77})"));

    auto bought = row ({ { "name", "lead" }, { "id", 77 }, { "price", 3 }, { "searchtype", "presets" } });
    rows.appendChild (bought, nullptr);
    auto cell = cellFor (bought, "price");
    render (*cell);
    ASSERT_TRUE (cell->getBuyButton().isEnabled());

    cell->getBuyButton().triggerClick();
    // The click is delivered through the message queue and the reply comes later, so the test has
    // to keep messages running until the row is marked.
    ASSERT_TRUE (pumpUntil ([&] { return (bool) bought.getProperty ("owned", false); }, 20000));

    ASSERT_EQ (server.requestsFor ("presets/purchase/"), 1);
    const auto request = server.requests().front();
    // The buyer's id comes from the sign-in above and the preset's id from the row.
    EXPECT_EQ (request.field ("user_id"), "12");
    EXPECT_EQ (request.field ("preset_id"), "77");

    // The button takes up the new state when the cell is drawn again. The price of 3 is still in
    // the row, but being owned outranks it in the text.
    render (*cell);
    EXPECT_FALSE (cell->getBuyButton().isEnabled());
    EXPECT_EQ (cell->cellText(), "Owned");
}

TEST_F (Cells, BuyingAClipConfirmsAndChecksOwnershipWhateverTheOutcome)
{
    signInAs ("ann@example.com", 12);

    for (const bool succeeds : { true, false })
    {
        // The counts below are per round, so the log starts empty for both outcomes.
        server.clearRequests();
        server.serve ("clips/purchase", Reply::json (succeeds ? R"({"balance": 1.0})" : R"({"error_message": "Insufficient funds"})"));
        server.serve ("presets/CW_asset_purchased/", Reply::json ("{}"));
        server.serve ("audioclip/get_audio_info/", Reply::json ("{}"));

        // This row has the type "Sample" and no searchtype, and its purchase goes to the clip
        // address; the preset row above went to the preset one.
        auto clip = makeRow ({ { "title", "snare" }, { "id", 5 }, { "price", 2 } }, "Sample");
        auto cell = cellFor (clip, "price");
        cell->getBuyButton().triggerClick();

        // Three requests are due in both rounds: the purchase, the confirmation and the ownership
        // check. A refused purchase does not cut the sequence short.
        ASSERT_TRUE (waitForRequests (3, 20000)) << succeeds;
        // The server sees a request before the client has handled its reply, so the owned mark is
        // read only after the purchase has ended.
        ASSERT_TRUE (pumpUntil ([&] { return ! table->getWebClient().isPurchasing(); }, 20000));
        EXPECT_EQ (server.requestsFor ("clips/purchase"), 1);
        EXPECT_EQ (server.requestsFor ("presets/CW_asset_purchased/"), 1);
        EXPECT_EQ (server.requestsFor ("audioclip/get_audio_info/"), 1);
        EXPECT_EQ ((bool) clip.getProperty ("owned", false), succeeds);
        // Late work from this round must not reach the next one, which clears the log and makes a
        // new cell.
        ASSERT_TRUE (waitUntilIdle (table->getWebClient()));
    }
}

TEST_F (Cells, TheEditorMenuIsOnlyForContentEditorsOnARightClick)
{
    server.serve ("presets/list_packs/", Reply::json (R"({"packs": [{"id": 3, "name": "Basics"}]})"));
    auto shown = row ({ { "name", "lead" }, { "id", 77 } });
    rows.appendChild (shown, nullptr);
    auto cell = cellFor (shown, "name");

    signInAs ("ann@example.com", 12);
    // Right button, but an ordinary user. The left click by an editor below is the opposite case,
    // and neither may start a request.
    cell->mouseDown (makeMouseEvent (*cell, { 5, 5 }, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
    makeContentEditor ("editor@example.com");
    cell->mouseDown (makeMouseEvent (*cell, { 5, 5 }, leftButton()));
    // Anything the two clicks had queued gets its chance to run, so the zeros below are not just
    // read too early.
    drainMessageQueue (2);
    EXPECT_EQ (table->getEditorRequests().getNumPending(), 0);
    EXPECT_EQ (server.requestsFor ("presets/list_packs/"), 0);

    // The content editor's right click fetches the pack list in the background.
    cell->mouseDown (makeMouseEvent (*cell, { 5, 5 }, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
    ASSERT_TRUE (waitForRequests (1));
    EXPECT_EQ (server.requests().front().field ("product"), API_Adaptor::withoutMakerPrefix (MySharedData::getProductName()));
    ASSERT_TRUE (pumpUntil ([&] { return table->getEditorRequests().getNumPending() == 0; }) && drainMessageQueue (2));
    // The finished request may have opened the menu. It is closed here, and the queue is run once
    // more so that its closing is handled while the cell still exists.
    juce::PopupMenu::dismissAllActiveMenus();
    drainMessageQueue (2);

    // The focused copy is the clicked row.
    EXPECT_EQ (table->getFocusedItem().getProperty ("id"), juce::var (77));
}

TEST_F (Cells, TheEditorMenusChoicesReachTheService)
{
    makeContentEditor ("editor@example.com");
    server.serve ("presets/delete/", Reply::json ("{}"));
    server.serve ("presets/add_preset_to_pack/", Reply::json ("{}"));

    auto shown = row ({ { "name", "lead" }, { "id", 77 } });
    rows.appendChild (shown, nullptr);
    auto cell = cellFor (shown, "name");

    // An information line and 0, the result of closing a menu without a choice, do nothing. The
    // request count of 1 after the pack choice shows that neither sent anything.
    CellComponent::handleEditorMenuReply (CellComponent::infoItemBase + 1, cell.get());
    CellComponent::handleEditorMenuReply (0, cell.get());
    // The item number carries the pack's id as an offset from the base, so base plus 4 sends
    // pack_id 4.
    CellComponent::handleEditorMenuReply (CellComponent::packItemBase + 4, cell.get());
    ASSERT_TRUE (waitForRequests (1));
    // Lets the pack request finish first, so that the deletion is the last request in the log.
    ASSERT_TRUE (pumpUntil ([&] { return table->getWebClient().getNumBackgroundRequests() == 0; }));
    EXPECT_EQ (server.requestsFor ("presets/add_preset_to_pack/"), 1);
    EXPECT_EQ (server.requests().back().field ("preset_id"), "77");
    EXPECT_EQ (server.requests().back().field ("pack_id"), "4");

    // Deleting comes last because the cell has no row afterwards, and the other choices need one.
    CellComponent::handleEditorMenuReply (CellComponent::deleteItem, cell.get());
    ASSERT_TRUE (waitForRequests (2));
    const auto request = server.requests().back();
    EXPECT_EQ (request.path, "presets/delete/");
    // The order of the fields is checked along with their names. The email is the signed-in
    // editor's and not part of the row.
    EXPECT_EQ (request.fieldNames(), juce::StringArray ({ "id", "preset_name", "email" }));
    EXPECT_EQ (request.field ("id"), "77");
    EXPECT_EQ (request.field ("preset_name"), "lead");
    EXPECT_EQ (request.field ("email"), "editor@example.com");

    // The cell lets go of its row; the row stays in the table.
    EXPECT_FALSE (cell->getRow().isValid());
    EXPECT_EQ (rows.getNumChildren(), 1);
    EXPECT_EQ (server.numRequests(), 2);
}

TEST_F (Cells, TheEditorMenuListsThePacksAndTheRowsProperties)
{
    auto shown = row ({ { "name", "lead" }, { "pack", "Basics" } });
    auto cell = cellFor (shown, "name");

    // Builds by hand the tree that a parsed pack list gives: a "packs" child with one "item" for
    // each pack.
    juce::ValueTree reply ("response");
    juce::ValueTree packs ("packs");
    packs.appendChild (makeRow ({ { "id", 3 }, { "name", "Basics" } }, "item"), nullptr);
    packs.appendChild (makeRow ({ { "id", 9 }, { "name", "Leads" } }, "item"), nullptr);
    reply.appendChild (packs, nullptr);

    const auto menu = cell->buildEditorMenu (reply);
    juce::StringArray lines;

    // The second argument makes the iterator enter submenus, so the packs are listed right after
    // their heading.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        const auto& item = it.getItem();

        if (item.isSeparator)
            lines.add ("---");
        else
            lines.add (juce::String (item.itemID) + " " + item.text + (item.isTicked ? " *" : ""));
    }

    // Pack items are 1000 plus the pack's id, so id 3 gives 1003. Property lines are 2000 plus
    // their position in the row. The tick marks the pack whose name equals the row's pack
    // property.
    EXPECT_EQ (lines.joinIntoString ("|"), "0 Packs|1003 Basics *|1009 Leads|1 Delete|---|2000 name: lead|2001 pack: Basics");

    // Without a pack list (no answer) the submenu is empty; the rest is still there.
    const auto bare = cell->buildEditorMenu (juce::ValueTree ("response"));
    int items = 0;

    for (juce::PopupMenu::MenuItemIterator it (bare, true); it.next();)
        ++items;

    // The heading, Delete, the separator and two property lines remain: the seven entries above
    // without the two packs.
    EXPECT_EQ (items, 5);
}

TEST_F (Cells, AUrlStreamPostsItsFieldsAndParsesTheReply)
{
    server.serve ("presets/list_packs/", Reply::json (R"({"packs": [{"id": 3, "name": "Basics"}]})"));
    const auto url = juce::URL (server.baseAddress() + "presets/list_packs/").withParameter ("product", "Fervor Synth");

    ApiResponse reply, refused;
    // Both fetches run on a worker thread. The results are plain locals, so they may be read only
    // after the join.
    std::thread fetch ([&]
    {
        reply = openUrlStreamWithTimeout (url);
        refused = openUrlStreamWithTimeout (juce::URL ("presets/list_packs/"));   // no base address
    });
    fetch.join();

    // One request for two calls: the address without a base never reached the server, and its
    // reply comes back with empty text and no packs.
    ASSERT_EQ (server.requestsFor ("presets/list_packs/"), 1);
    // Parameters added to the address travel as fields of a POST.
    EXPECT_EQ (server.requests().front().method, "POST");
    EXPECT_EQ (server.requests().front().field ("product"), "Fervor Synth");
    // The reply names the address it answers; the comparison leaves the parameters out.
    EXPECT_EQ (reply.url.toString (false), url.toString (false));
    EXPECT_EQ (reply.tree.getChildWithName ("packs").getChild (0).getProperty ("name"), juce::var ("Basics"));
    EXPECT_GT (reply.receivedAt, 0u);
    EXPECT_TRUE (refused.text.isEmpty());
    EXPECT_FALSE (refused.tree.getChildWithName ("packs").isValid());
}
