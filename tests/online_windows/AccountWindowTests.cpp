// The account window: the sign-up checks, sign-in and sign-out against the fake service (off the
// message thread, touching only the account's keys of the user tree), and what the window shows
// signed out and signed in.

#include "online_windows/OnlineWindowsTestSupport.h"
#include "online/windows/AccountUI.h"
#include "online/windows/UserProfileLayout.h"
#include "gui_kit/DisplayWindow.h"
#include "support/RealMouseEvents.h"

#include <sys/stat.h>

namespace
{
using namespace fervor::test;
using Reply = FakeWebService::Reply;

// Both "password" and "settings" matter here: the password must never reach the user tree or its
// file, and the "dark" theme has to give way to the "light" one in the next reply.
const char* const accountReply = R"({"id": 7, "email": "ann@example.com", "name": "Ann", "password": "secret",
                                     "settings": {"theme": "dark"}})";
// This reply adds "userId" and "headline" and carries no email, so those two properties in the
// tree show that the second request was handled as well.
const char* const userInfoReply = R"({"userId": 7, "id": 7, "name": "Ann", "headline": "Sound designer",
                                      "settings": {"theme": "light"}})";

// Each test starts signed out, with a user tree that already holds unrelated local records. The
// tests sign in or out through the form or by setting the tree, and expectLocalRecordsKept() then
// catches an account change that cleared or overwrote too much.
class AccountWindow : public OnlineWindowTest
{
protected:
    void SetUp() override
    {
        OnlineWindowTest::SetUp();
        // The clock is a static hook, so a replacement outlasts the fixture unless it is put back.
        // Here it stands still at 60000 ms, and code that reads it sees no time pass, however long
        // the replies take.
        MySharedData::millisecondClock = [] { return (juce::uint32) 60000; };

        // What the user tree holds besides the account, and must keep through sign-in and out.
        shared->setWindowSize ("Fervor Synth", { 0, 0, 900, 700 });
        // The values set from here on are read back one by one in expectLocalRecordsKept(), so a
        // change to either place needs the same change in the other.
        shared->getUserTree().getOrCreateChildWithName ("OtherProduct", nullptr).setProperty ("version", 2.5, nullptr);
        shared->setLastUsedFolder (userDataFolder);
        shared->getUserTree().setProperty ("directory", userDataFolder.getFullPathName(), nullptr);
        shared->getProductTree().setProperty ("version", (double) productVersion, nullptr);
    }

    void TearDown() override
    {
        // The base class is torn down while the fixed clock is still in place; the saved clock
        // comes back last.
        OnlineWindowTest::TearDown();
        MySharedData::millisecondClock = savedClock;
    }

    // The synchronous notification runs the label's listeners before setText() returns, so the
    // form has reacted by the next line. A label that already holds the same text sends nothing.
    static void setField (juce::Label& field, const juce::String& text)
    {
        field.setText (text, juce::sendNotificationSync);
    }

    // The point is in the button's own coordinates, so the button needs its bounds before it can
    // be clicked: the form must have been laid out first.
    static void click (juce::Button& button)
    {
        clickAsDelivered (button, button.getLocalBounds().getCentre().toFloat(), juce::ModifierKeys::leftButtonModifier);
    }

    /** The local records that no sign-in or sign-out may touch. */
    void expectLocalRecordsKept()
    {
        // A ValueTree copy refers to the same shared data, so this reads the live tree and not a
        // snapshot.
        const auto user = shared->getUserTree();
        EXPECT_EQ (shared->getWindowSize ("Fervor Synth").getWidth(), 900);
        EXPECT_EQ ((double) user.getChildWithName ("OtherProduct").getProperty ("version"), 2.5);
        // The version is stored as a double, whose text may carry more digits than were written;
        // only the first four characters are compared.
        EXPECT_EQ (shared->getProductTree().getProperty ("version").toString().substring (0, 4), "8.27");
        EXPECT_EQ (user.getProperty ("directory").toString(), userDataFolder.getFullPathName());
    }

    // Searches depth first and stops at the first hit. It looks for the property's name at any
    // level, not for its value; the sign-in test searches the saved file for the value itself.
    static bool holdsPassword (const juce::ValueTree& tree)
    {
        if (tree.hasProperty ("password"))
            return true;

        for (const auto& child : tree)
            if (holdsPassword (child))
                return true;

        return false;
    }

    // Initialised while the fixture is constructed, which is before SetUp() replaces the clock, so
    // it holds the clock that was there before the test.
    const MySharedData::MillisecondClock savedClock = MySharedData::millisecondClock;
};

TEST_F (AccountWindow, SignUpChecksShowTheirMessageInTheFormAndSendNothing)
{
    struct Case { const char* email; const char* user; const char* password; const char* confirm; const char* message; };
    // Each row has one wrong entry: "ann@example" lacks a dot after the @, and "ann-b" has a
    // hyphen where other rows use an underscore. The message is compared with everything the form
    // shows, so a row that set off two checks would fail.
    const Case cases[] = {
        { "email",               "ann_b",             "pw",       "pw",                 "Invalid Email" },
        { "ann@example",         "ann_b",             "pw",       "pw",                 "Invalid Email" },
        { "ann @example.com",    "ann_b",             "pw",       "pw",                 "Invalid Email" },
        { "ann@example.com",     "ann-b",             "pw",       "pw",                 "User Name Invalid" },
        { "ann@example.com",     "username or email", "pw",       "pw",                 "User Name Invalid" },
        { "ann@example.com",     "Ann_B2",            "password", "password (confirm)", "Passwords Don't Match" },
        { "ann@example.com",     "Ann_B2",            "pw1",      "pw2",                "Passwords Don't Match" },
    };

    LoginLayout form;
    form.setBounds (0, 0, 200, 322);
    ASSERT_TRUE (form.isSignUpMode());   // nothing stored: the form opens for a new account
    EXPECT_EQ (form.getSubmitButton().getButtonText(), "Register");
    // The prompt is the label's real text, so getText() returns it while nothing has been typed.
    // In login mode the same field prompts with "username or email".
    EXPECT_EQ (form.getUserNameField().getText(), "username");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.message + juce::String (" for ") + c.email + " / " + c.user);
        setField (form.getEmailField(), c.email);
        setField (form.getUserNameField(), c.user);
        setField (form.getPasswordField(), c.password);
        setField (form.getConfirmField(), c.confirm);

        // The handler is called directly, without a mouse event, so the checks have run and the
        // message is up when the call returns.
        form.buttonClicked (&form.getSubmitButton());

        // These messages are child windows of the form, not entries in shownMessages(). Joining
        // them with a bar makes a second window visible in the comparison, as in "Invalid
        // Email|User Name Invalid".
        juce::StringArray shown;
        for (auto* child : form.getChildren())
            if (auto* window = dynamic_cast<DisplayWindow*> (child))
                shown.add (window->getMessage());

        EXPECT_EQ (shown.joinIntoString ("|"), c.message);
        EXPECT_FALSE (form.isBusy());

        for (auto* child : form.getChildren())
            if (dynamic_cast<DisplayWindow*> (child) != nullptr)
                delete child;
    }

    // Checked once after the loop, so it covers all the rows: none of them may have reached the
    // server.
    EXPECT_EQ (server.numRequests(), 0);
    EXPECT_TRUE (shownMessages().isEmpty());
}

TEST_F (AccountWindow, SignInWithASlowReplyKeepsTheMessageThreadRunning)
{
    // Only the login reply is delayed, by 1500 ms; the profile reply comes at once.
    server.serve ("customer/login/", Reply::json (accountReply, 1500));
    server.serve ("registration/get_user_info/", Reply::json (userInfoReply));

    LoginLayout form;
    form.setBounds (0, 0, 200, 322);
    // With no email stored the form opens for sign-up, so one click on the toggle leads to login
    // mode.
    click (form.getLoginToggle());
    ASSERT_FALSE (form.isSignUpMode());
    setField (form.getUserNameField(), "ann@example.com");
    setField (form.getPasswordField(), "secret");

    // JUCE calls timers on the message thread, so the count rises only while that thread is
    // dispatching. A request that blocked it would leave the count near zero.
    struct Ticker : juce::Timer
    {
        void timerCallback() override { ++ticks; }
        int ticks = 0;
    } ticker;
    ticker.startTimer (20);

    click (form.getSubmitButton());
    // Read before any message is pumped: the form turns busy and disables its button within the
    // click itself, so a second click cannot send the login twice.
    EXPECT_TRUE (form.isBusy());
    EXPECT_FALSE (form.getSubmitButton().isEnabled());

    // The reply takes 1.5 s; the timer on the message thread keeps firing meanwhile.
    ASSERT_TRUE (pumpUntil ([&] { return server.requestsFor ("registration/get_user_info/") == 1; }, 20000));
    // At 20 ms a tick, 1.5 s has room for about 75 ticks. Asking for 10 leaves a wide margin for a
    // slow machine and still fails if the thread was blocked.
    EXPECT_GE (ticker.ticks, 10);
    // Arrival of the second request does not mean that its reply has been handled, so the tree and
    // the messages are read only after this wait.
    ASSERT_TRUE (waitForAccountRequests());
    EXPECT_FALSE (form.isBusy());

    const auto requests = server.requests();
    ASSERT_EQ (requests.size(), 2u);
    EXPECT_EQ (requests[0].path, "customer/login/");
    // The login sends what was typed in the user name field under the name "email". The joined
    // list also fixes the order of the fields and shows that nothing else is sent.
    EXPECT_EQ (requests[0].fieldNames().joinIntoString (","), "email,password");
    EXPECT_EQ (requests[0].field ("email"), "ann@example.com");
    EXPECT_EQ (requests[1].field ("user_email"), "ann@example.com");

    // Two requests, but a single message: a profile reply that succeeds adds none of its own.
    EXPECT_EQ (shownMessages().joinIntoString ("|"), "Success!!");
    EXPECT_EQ (shared->getUserId(), 7);
    EXPECT_EQ ((int) shared->getUserTree().getProperty ("userId"), 7);
    EXPECT_EQ (shared->getUserTree().getProperty ("headline").toString(), "Sound designer");
    EXPECT_FALSE (holdsPassword (shared->getUserTree()));
    expectLocalRecordsKept();

    // The session file: no password in it, readable by its user only.
    ASSERT_TRUE (shared->saveUserData());
    // Looks for the password's value, so it would be found under any property name, which
    // holdsPassword() cannot do.
    EXPECT_FALSE (MySharedData::getUserFile().loadFileAsString().contains ("secret"));
    // The word "struct" is needed because stat also names the function called on the next line.
    struct stat info {};
    ASSERT_EQ (stat (MySharedData::getUserFile().getFullPathName().toRawUTF8(), &info), 0);
    // st_mode also holds the file type, so the mask keeps just the permission bits; 0600 is read
    // and write for the owner and nothing for group or others.
    EXPECT_EQ (info.st_mode & 0777, 0600u);
}

TEST_F (AccountWindow, OnlyAReplyNamingTheAccountSignsIn)
{
    struct Case { const char* name; const char* login; const char* info; const char* messages; int requests; int id; };
    // A login reply that names no account ends the sign-in after one request, and the id stays -1,
    // the value for a tree without an id. In the last row the login has already succeeded when the
    // profile reply proves empty, so the account stays signed in with id 7 and both messages
    // appear in order.
    const Case cases[] = {
        { "refused",      R"({"error_message": "Wrong password"})", userInfoReply, "Wrong password",   1, -1 },
        { "empty object", "{}",                                     userInfoReply, "Network Error",    1, -1 },
        { "not JSON",     "<html>",                                 userInfoReply, "Network Error",    1, -1 },
        { "account",      accountReply,                             "{}",          "Success!!|Network Error", 2, 7 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // All rows share one tree. A leftover id would hide a failed sign-in, and a leftover email
        // would open the form in login mode, so the click on the toggle would start from the wrong
        // mode.
        shared->getUserTree().removeProperty ("id", nullptr);
        shared->getUserTree().removeProperty ("email", nullptr);
        // Requests and messages pile up over the whole test, so both are emptied to make the
        // expected counts apply to one row.
        server.clearRequests();
        shownMessages().clear();
        server.serve ("customer/login/", Reply::json (c.login));
        server.serve ("registration/get_user_info/", Reply::json (c.info));

        LoginLayout form;
        form.setBounds (0, 0, 200, 322);
        click (form.getLoginToggle());
        setField (form.getUserNameField(), "ann");
        setField (form.getPasswordField(), "pw");
        click (form.getSubmitButton());
        ASSERT_TRUE (waitForAccountRequests());

        EXPECT_EQ (shownMessages().joinIntoString ("|"), c.messages);
        EXPECT_EQ (server.numRequests(), c.requests);
        EXPECT_EQ (shared->getUserId(), c.id);
        expectLocalRecordsKept();
    }
}

TEST_F (AccountWindow, RepliesReplaceTheirChildrenAndLogoutRemovesOnlyTheAccount)
{
    server.serve ("customer/login/", Reply::json (accountReply));
    server.serve ("registration/get_user_info/", Reply::json (userInfoReply));

    AccountUI window (nullptr);
    auto& form = window.getLoginLayout();

    click (form.getLoginToggle());
    setField (form.getUserNameField(), "ann@example.com");
    setField (form.getPasswordField(), "secret");
    click (form.getSubmitButton());
    ASSERT_TRUE (waitForAccountRequests());
    ASSERT_EQ (shared->getUserId(), 7);

    // Both replies carry "settings": the second replaces the first.
    const auto user = shared->getUserTree();
    // The children are counted because getChildWithName() returns the first match and would not
    // reveal a second "settings".
    int settingsChildren = 0;
    for (const auto& child : user)
        settingsChildren += child.hasType ("settings") ? 1 : 0;
    EXPECT_EQ (settingsChildren, 1);
    EXPECT_EQ (user.getChildWithName ("settings").getProperty ("theme").toString(), "light");

    // The window follows: form hidden, selector and page shown.
    EXPECT_FALSE (form.isVisible());
    EXPECT_TRUE (window.getSelector().isVisible());

    // The cast gives null both for a missing page and for one of another type, so the next check
    // covers the two cases before the pointer is used.
    auto* profile = dynamic_cast<UserProfileLayout*> (window.getPage (AccountUI::accountPage));
    ASSERT_NE (profile, nullptr);
    EXPECT_EQ (profile->getLoginButton().getButtonText(), "Logout");
    // One button serves both directions, and its text tells which: "Logout" now, "Login" once the
    // account is gone.
    click (profile->getLoginButton());
    // Updates that the click posts to the message queue have to be delivered before the page and
    // the window are read.
    ASSERT_TRUE (drainMessageQueue (2));

    EXPECT_EQ (shared->getUserId(), -1);
    EXPECT_FALSE (user.hasProperty ("email"));
    EXPECT_FALSE (user.hasProperty ("userId"));
    // getChildWithName() returns an invalid tree when there is no such child, so this means the
    // whole child is gone, not just its properties.
    EXPECT_FALSE (user.getChildWithName ("settings").isValid());
    expectLocalRecordsKept();
    EXPECT_EQ (profile->getLoginButton().getButtonText(), "Login");
    EXPECT_FALSE (profile->getNameEditor().isEnabled());
    EXPECT_TRUE (profile->getNameEditor().getText().isEmpty());
    EXPECT_TRUE (form.isVisible());
    EXPECT_FALSE (window.getSelector().isVisible());
}

TEST_F (AccountWindow, StoredEmailOpensTheLoginMode)
{
    // The email alone decides the mode: no id is set, so nobody is signed in. It has to be stored
    // before the form is built, as the mode is checked without any further update.
    shared->getUserTree().setProperty ("email", "ann@example.com", nullptr);
    LoginLayout form;
    form.setBounds (0, 0, 200, 322);

    EXPECT_FALSE (form.isSignUpMode());
    EXPECT_EQ (form.getUserNameField().getText(), "ann@example.com");
    EXPECT_FALSE (form.getEmailField().isVisible());
    EXPECT_FALSE (form.getConfirmField().isVisible());
    EXPECT_EQ (form.getSubmitButton().getButtonText(), "Login");

    // Clearing a field brings its prompt back; the password is drawn as stars, not as text.
    setField (form.getUserNameField(), "");
    EXPECT_EQ (form.getUserNameField().getText(), "username or email");
    EXPECT_TRUE (form.getUserNameField().getFont().isItalic());

    // Two passwords of one length (and one prompt style) look the same.
    setField (form.getPasswordField(), "mypassword1");
    const auto typed = render (form);
    setField (form.getPasswordField(), "passwordXYZ");
    const auto stars = render (form);
    // The form is rendered on its own, so the field's bounds in the form are also its place in the
    // picture.
    const auto area = form.getPasswordField().getBounds();
    EXPECT_TRUE (sameImages (typed.getClippedImage (area), stars.getClippedImage (area)));
}

TEST_F (AccountWindow, SectionsAreChosenByIntegerRows)
{
    AccountUI window (nullptr);
    auto& selector = window.getSelector();
    selector.setSize (200, 352);   // rows of 117

    // The section is y / 117 with the remainder dropped: 116 gives 0, 117 gives 1 and 250 gives 2.
    // Three rows take up 351 pixels, so the last pixel line of the 352, at y 351, already gives 3.
    const struct { int y; int section; } presses[] = { { 0, 0 }, { 116, 0 }, { 117, 1 }, { 250, 2 }, { 351, 3 } };

    for (const auto& press : presses)
    {
        // Only a press is sent, with no release, so the choice is made on mouse down.
        selector.mouseDown (mouseEventAt (selector, { 10.0f, (float) press.y }));
        EXPECT_EQ (selector.selected, press.section) << "y " << press.y;
    }

    // However it is resized, the window keeps its size.
    window.setSize (300, 200);
    EXPECT_EQ (window.getBounds().getWidth(), 640);
    EXPECT_EQ (window.getBounds().getHeight(), 422);
}

TEST_F (AccountWindow, PicturesSignedOutAndSignedIn)
{
    AccountUI window (nullptr);
    ASSERT_EQ (window.getWidth(), 640);
    ASSERT_EQ (window.getHeight(), 422);

    // Signed out: only the form, in the left column; the right side is plain background.
    const auto signedOut = render (window);
    savePng (signedOut, "AccountWindowSignedOut");
    const auto background = window.findColour (Palette::background);
    EXPECT_TRUE (window.getLoginLayout().isVisible());
    EXPECT_FALSE (window.getViewport().isVisible());
    // The area lies within the left column and has 34000 pixels; 2000 differing ones are enough to
    // show fields and buttons without depending on the exact font.
    EXPECT_GT (pixels::countDiffering (signedOut, { 20, 140, 200, 170 }, background), 2000);
    // The area starts at x 250, right of the left column, and ends 10 pixels short of the window's
    // right and bottom edges (630 of 640, 412 of 422).
    EXPECT_TRUE (pixels::isUniform (signedOut, { 250, 40, 380, 372 }, 4));

    // Signed in: the selector with "NEWS" marked in the accent colour, and the page.
    shared->getUserTree().setProperty ("email", "ann@example.com", nullptr);
    shared->getUserTree().setProperty ("name", "Ann", nullptr);
    shared->getUserTree().setProperty ("id", 7, nullptr);
    // The tree was filled by hand, so the window is told directly. The null source means the
    // handler cannot rely on knowing who sent the change.
    window.changeListenerCallback (nullptr);

    const auto signedIn = render (window);
    savePng (signedIn, "AccountWindowSignedIn");
    EXPECT_FALSE (window.getLoginLayout().isVisible());
    EXPECT_TRUE (window.getSelector().isVisible());
    // No section has been chosen yet, so the news page is the one a fresh sign-in opens.
    EXPECT_EQ (window.getViewport().getViewedComponent(), window.getPage (AccountUI::newsPage));

    const auto accent = window.getSelector().findColour (Palette::accent);
    // A strip 12 pixels wide beside the first row, 1404 pixels in all. The next strip starts at y
    // 168, just past this row's end at 167, so the marker cannot leak into its count.
    EXPECT_GT (pixels::countNear (signedIn, { 20, 50, 12, 117 }, accent, 24), 300);      // the marker of "NEWS"
    EXPECT_LT (pixels::countNear (signedIn, { 20, 168, 12, 117 }, accent, 24), 20);      // none on "MY ACCOUNT"
    EXPECT_GT (pixels::countDiffering (signedIn, { 44, 50, 150, 117 }, background), 50); // the row texts

    // The profile page shows the user's name.
    window.getSelector().selected = AccountUI::accountPage;
    window.changeListenerCallback (nullptr);
    auto* profile = dynamic_cast<UserProfileLayout*> (window.getPage (AccountUI::accountPage));
    ASSERT_NE (profile, nullptr);
    EXPECT_EQ (profile->getNameEditor().getText(), "Ann");
    EXPECT_EQ (profile->getLoginButton().getButtonText(), "Logout");
    const auto page = render (window);
    savePng (page, "AccountWindowProfile");
    // The editor's x is relative to the page, so the page's left edge at 250 is added to find it
    // in the picture of the window.
    EXPECT_GT (pixels::countDiffering (page, { 250 + profile->getNameEditor().getX(), 40 + 20, 110, 20 }, background), 20);
}
} // namespace
