/*
 * Shows one user's card from a web service reply and sends edits of the signed-in user's own
 * fields back. setUserId only starts a request; the reply arrives in changeListenerCallback, which
 * passes its tree to setUserData. That fills the editors and lets updateEditability compare the
 * shown user with the signed-in one. An editor losing focus goes to storeProfileEdit, a free
 * function so that UserProfileLayout can use it too.
 */
#include "online/windows/UserInfoBox.h"

#include "core/MySharedData.h"
#include "online/windows/AccountSession.h"

void storeProfileEdit (MySharedData& shared, juce::Component& owner, juce::TextEditor& editor)
{
    // One text has three names: the editor's component name, its key in the user tree and its key
    // in the request. An edit in "userName" is saved as "user_name" and sent as "name".
    struct Field { const char* editor; const char* userKey; const char* requestKey; };
    static constexpr Field fields[] = { { "userName", "user_name", "name" },
                                        { "userHeadline", "userHeadline", "headline" },
                                        { "userURL", "userURL", "url" } };

    juce::ValueTree info ("userInfo");

    for (const auto& field : fields)
    {
        if (editor.getName() != field.editor)
            continue;

        shared.getUserTree().setProperty (field.userKey, editor.getText(), nullptr);
        shared.saveUserData();
        info.setProperty (field.requestKey, editor.getText(), nullptr);
    }

    // An editor with none of the listed names leaves info empty, so nothing is saved or sent for
    // it.
    if (info.getNumProperties() == 0)
        return;

    // The job captures info by value, which keeps the tree's data alive after this function
    // returns, and it creates its own client instead of sharing one with the owner.
    AccountSession::runInBackground<bool> (owner,
        [info] { API_Adaptor client; client.setUserInfo (info); return true; },
        [] (bool) {});
}

UserInfoBox::UserInfoBox()
    : shared (getSharedData())
{
    addAndMakeVisible (picture);
    picture.setUserId (-1);

    for (auto* editor : { &userName, &userHeadline, &userURL })
    {
        editor->setText ({}, false);
        editor->setTextToShowWhenEmpty ({}, findColour (Palette::text).withAlpha ((juce::uint8) 0x80));
        // An alpha of zero makes the outline and background transparent, so the panel colour from
        // paint shows through.
        editor->setColour (juce::TextEditor::outlineColourId, juce::Colour (0x00000000));
        editor->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
        editor->addListener (this);
        addAndMakeVisible (editor);
    }

    webClient.addChangeListener (this);
    setVisible (true);
    updateEditability();
}

UserInfoBox::~UserInfoBox()
{
    webClient.removeChangeListener (this);

    for (auto* editor : { &userName, &userHeadline, &userURL })
        editor->removeListener (this);
}

void UserInfoBox::setUserId (int id)
{
    // A negative id, such as -1 for no user, starts no request and leaves the card as it is.
    if (id >= 0)
        webClient.getUserInfoById (id);
}

void UserInfoBox::setUserData (const juce::ValueTree& tree)
{
    shownTree = tree;

    // A missing property reads as "-", while one that is present but empty stays empty, and
    // updateEditability can then hide its field.
    auto textOf = [&tree] (const char* key) { return tree.hasProperty (key) ? tree.getProperty (key).toString() : juce::String ("-"); };

    userName.setText (tree.hasProperty ("label_name") ? textOf ("label_name") : textOf ("name"), true);
    userHeadline.setText (textOf ("headline"), true);
    userURL.setText (textOf ("url"), true);

    picture.setUserId (tree.hasProperty ("id") ? (int) tree.getProperty ("id") : -1);
    updateEditability();
}

void UserInfoBox::updateEditability()
{
    // A tree without "userId", such as the one before any data arrives, gives -1. That must not
    // count as a match, or a signed-out user, whose id is also -1, could edit the card.
    const int shownId = shownTree.hasProperty ("userId") ? (int) shownTree.getProperty ("userId") : -1;
    const bool own = shownId != -1 && shared->getUserId() == shownId;

    for (auto* editor : { &userName, &userHeadline, &userURL })
        editor->setEnabled (own);

    userHeadline.setVisible (own || userHeadline.getText().isNotEmpty());
    userURL.setVisible (own || userURL.getText().isNotEmpty());
}

void UserInfoBox::resized()
{
    const int w = getWidth(), h = getHeight();

    if (h >= 90)
    {
        // With w = 300 and h = 100 the picture is 92 pixels square and ends at x = 96, so the
        // editors start at 100 and are 195 wide, which leaves 5 pixels on the right.
        picture.setBounds (4, 4, h - 8, h - 8);
        const int r = picture.getRight();
        userName.setBounds (r + 4, picture.getY(), w - r - 9, 20);
        userHeadline.setBounds (r + 4, picture.getY() + 25, w - r - 9, 20);
        userURL.setBounds (r + 4, picture.getY() + 50, w - r - 9, 20);
        userURL.setVisible (false);
    }
    else
    {
        picture.setBounds (0, 0, h, h);
        userName.setBounds (h + 4, 4, w - h - 8, h - 8);
    }
}

void UserInfoBox::paint (juce::Graphics& g)
{
    updateShiftedColours();
    g.fillAll (findColour (Palette::panel));
}

void UserInfoBox::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (webClient.getNumResponses() > 9)
        webClient.pruneResponses();

    const auto base = webClient.getBaseAddress();
    const auto replies = webClient.getAllResponses();

    for (int i = replies.size(); --i >= 0;)
    {
        // With an empty base address no reply is accepted. The search runs from the end of the
        // list and stops at its first match.
        if (base.isNotEmpty() && replies.getReference (i).url.toString (false) == base + "registration/get_user_info/")
        {
            setUserData (replies.getReference (i).tree);
            return;
        }
    }

    repaint();
}

void UserInfoBox::textEditorFocusLost (juce::TextEditor& editor)
{
    storeProfileEdit (*shared, *this, editor);
}
