// The news page: entries from the fake service laid out by the list's width, actions opened only
// through the launcher (web and mail addresses), content packages handed to the library.

#include "online_windows/OnlineWindowsTestSupport.h"
#include "online/windows/LinkLauncher.h"
#include "online/windows/NewsList.h"
#include "support/ScopedHook.h"

namespace
{
using namespace fervor::test;
using Reply = FakeWebService::Reply;

// The three actions are of different kinds: a web page, a ".zip" package and a bare mail address.
const char* const threeEntries = R"([
    {"headline": "Fervor 8.27 is out", "body": "New filters, a faster oscillator and forty presets.", "action": "Get it", "action_url": "https://example.com/fervor"},
    {"headline": "Pack of the month", "body": "Analog drums.", "action": "Download", "action_url": "https://example.com/packs/drums.zip"},
    {"headline": "Write to us", "body": "We read everything.", "action": "Mail", "action_url": "team@example.com"}
])";

// Replaces the two static hooks of NewsList with recorders, so that a click on an action ends up
// in a list of links and neither opens nor downloads anything.
class NewsPage : public OnlineWindowTest
{
protected:
    void SetUp() override
    {
        OnlineWindowTest::SetUp();
        // The lists are static and keep their links from one test to the next, so each test has to
        // start by emptying them.
        opened().clear();
        downloaded().clear();
    }

    void TearDown() override
    {
        OnlineWindowTest::TearDown();
    }

    // Static functions with local lists let the hooks' lambdas reach them without capturing the
    // fixture.
    static juce::StringArray& opened()     { static juce::StringArray links; return links; }
    static juce::StringArray& downloaded() { static juce::StringArray links; return links; }

    // Hooks are members, so they are in place before SetUp() runs. This one reports success for
    // each link.
    const ScopedHook<bool (const juce::String&)> launcher { NewsList::linkLauncher, [] (const juce::String& link) { opened().add (link); return true; } };
    const ScopedHook<void (const juce::String&)> downloader { NewsList::contentDownloader, [] (const juce::String& link) { downloaded().add (link); } };
};

TEST_F (NewsPage, ThreeEntriesAt600PixelsStackAndGrowTheList)
{
    server.serve ("marketing/get_news/", Reply::json (threeEntries));

    NewsList list;
    list.setBounds (0, 0, 600, 100);
    ASSERT_TRUE (pumpUntil ([&] { return list.getNumItems() == 3; }));

    const auto requests = server.requests();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].path, "marketing/get_news/");
    EXPECT_EQ (requests[0].fieldNames().joinIntoString (","), "OS");
    EXPECT_EQ (requests[0].field ("OS"), "Windows");

    // An item is 14 pixels narrower than the list (600 - 14 = 586) and 238 high, with a gap of 2,
    // so the tops are 240 apart: 2, 242, 482. The last ends at 720, and the list grows from 100 to
    // 724.
    const juce::Rectangle<int> expected[] = { { 2, 2, 586, 238 }, { 2, 242, 586, 238 }, { 2, 482, 586, 238 } };

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (list.getItem (i)->getBounds(), expected[i]) << "item " << i;

    EXPECT_EQ (list.getHeight(), 724);

    // A later change message rebuilds the same items from the cached answer.
    list.changeListenerCallback (&list.getWebClient());
    EXPECT_EQ (list.getNumItems(), 3);
    EXPECT_EQ (list.getItem (2)->getBounds(), expected[2]);
}

TEST_F (NewsPage, ActionsGoToTheLauncherOrTheLibrary)
{
    // Entries b and c differ only in the case of the ending, and the comparison is case-sensitive:
    // ".zip" goes to the library, ".ZIP" to the launcher. Entry e has no action, so its button
    // stays hidden.
    const char* const entries = R"([
        {"headline": "a", "action": "Open", "action_url": "https://example.com/page"},
        {"headline": "b", "action": "Get", "action_url": "https://example.com/packs/drums.zip"},
        {"headline": "c", "action": "Get", "action_url": "https://example.com/packs/DRUMS.ZIP"},
        {"headline": "d", "action": "Mail", "action_url": "team@example.com"},
        {"headline": "e"}
    ])";
    server.serve ("marketing/get_news/", Reply::json (entries));

    NewsList list;
    list.setBounds (0, 0, 600, 100);
    ASSERT_TRUE (pumpUntil ([&] { return list.getNumItems() == 5; }));
    (void) render (list);   // the buttons take their texts when painted

    for (int i = 0; i < 4; ++i)
    {
        auto& button = list.getItem (i)->getActionButton();
        ASSERT_TRUE (button.isVisible()) << i;
        // In an item of 586 x 238 the button starts at (476, 208), which leaves 10 pixels to its
        // right and 5 below.
        EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (586 - 110, 238 - 30, 100, 25));
        list.getItem (i)->buttonClicked (&button);
    }

    EXPECT_FALSE (list.getItem (4)->getActionButton().isVisible());
    // The launcher hook gets the mail address as it came from the service; the "mailto:" prefix is
    // the work of launchableLink(), tested below.
    EXPECT_EQ (opened().joinIntoString ("|"), "https://example.com/page|https://example.com/packs/DRUMS.ZIP|team@example.com");
    EXPECT_EQ (downloaded().joinIntoString ("|"), "https://example.com/packs/drums.zip");
}

TEST_F (NewsPage, TheLauncherTakesWebAndMailAddressesOnly)
{
    const struct { const char* link; const char* launched; } cases[] = {
        { "https://example.com/a?b=c",        "https://example.com/a?b=c" },
        { "  http://example.com  ",           "http://example.com" },
        { "team@example.com",                 "mailto:team@example.com" },
        { "mailto:team@example.com?subject=x", "mailto:team@example.com?subject=x" },
        { "file:///etc/passwd",               "" },
        { "javascript:alert(1)",              "" },
        { "/usr/bin/xterm",                   "" },
        { "a@b.com; rm -rf ~",                "" },
        { "--help@example.com",               "mailto:--help@example.com" },
        { "",                                 "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (launchableLink (c.link), c.launched) << c.link;
}

TEST_F (NewsPage, PictureOfTheNews)
{
    server.serve ("marketing/get_news/", Reply::json (threeEntries));

    NewsList list;
    list.setBounds (0, 0, 600, 100);
    ASSERT_TRUE (pumpUntil ([&] { return list.getNumItems() == 3; }));

    const auto picture = render (list);
    savePng (picture, "NewsList");

    // Each item is a panel different from the list's background, with its headline and body
    // written in its text column, and the action button in its corner.
    const auto background = list.findColour (Palette::background);
    for (int i = 0; i < 3; ++i)
    {
        const auto item = list.getItem (i)->getBounds();
        // The text column starts 8 pixels past a square as wide as the item is high: 238 + 8 = 246
        // from its left edge.
        const int t = item.getHeight() + 8;
        // The outer 20 pixels are left out, so that a mere border would not count as a panel. Of
        // the 546 x 198 pixels left, 5860 must differ from the background.
        EXPECT_GT (pixels::countDiffering (picture, item.reduced (20), background), item.getWidth() * 10) << i;
        const auto headline = juce::Rectangle<int> (item.getX() + t, item.getY() + 4, 200, item.getHeight() / 3 - 4);
        // Smoothed text brings in many shades between its colour and the panel's, while an empty
        // flat area has one.
        EXPECT_GT (pixels::distinctColours (picture, headline), 4) << i;
        // The headline takes the top third of the item, 238 / 3 = 79 pixels, so the first line of
        // the body is looked for from 83 on.
        const auto body = juce::Rectangle<int> (item.getX() + t, item.getY() + item.getHeight() / 3 + 4, 200, 20);
        EXPECT_GT (pixels::distinctColours (picture, body), 4) << i;
        EXPECT_TRUE (list.getItem (i)->getActionButton().isVisible());
    }
}
} // namespace
