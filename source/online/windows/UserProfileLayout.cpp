/*
 * Keeps the account page in step with the shared user tree. A property change in that tree leads
 * through valueTreePropertyChanged to updateSignInState, which sets the name, picture and button
 * and then calls resized. Web replies are written into the same tree, so they refresh the page by
 * this route as well. Edits leave through storeProfileEdit, and a logout ends with a change
 * message to the page's own listeners.
 */
#include "online/windows/UserProfileLayout.h"

#include "core/MySharedData.h"
#include "online/windows/AccountSession.h"
#include "online/windows/UserInfoBox.h"

// The header declares shared before userTree, so shared is ready when userTree is initialised from
// it.
UserProfileLayout::UserProfileLayout()
    : shared (getSharedData()),
      userTree (shared->getUserTree())
{
    loginButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    // JUCE ties a listener to the ValueTree object it was added to, not to the data behind it, so
    // the page must register on its own member and keep that member.
    userTree.addListener (this);

    const juce::String initial[] = { userTree.getProperty ("name").toString(),
                                     userTree.getProperty ("headline").toString(),
                                     userTree.getProperty ("url").toString() };

    loginButton.setButtonText ("Login");
    loginButton.addListener (this);
    addAndMakeVisible (loginButton);
    addAndMakeVisible (picture);

    picture.loadCachedImage();
    picture.setUserId (shared->getUserId());

    const char* prompts[] = { "Your Name", "Your headline!", "Your Website!" };
    int index = 0;

    // The prompts and initial texts are paired with the editors by index, so all three lists must
    // keep the same order.
    for (auto* editor : { &userName, &userHeadline, &userURL })
    {
        editor->setTextToShowWhenEmpty (prompts[index], findColour (Palette::text).withAlpha ((juce::uint8) 0x80));
        editor->setText (initial[index], true);
        editor->addListener (this);
        addAndMakeVisible (editor);
        ++index;
    }

    webClient.addChangeListener (this);
    webClient.getUserInfoById (shared->getUserId());

    updateSignInState();
}

UserProfileLayout::~UserProfileLayout()
{
    webClient.removeChangeListener (this);
    userTree.removeListener (this);

    for (auto* editor : { &userName, &userHeadline, &userURL })
        editor->removeListener (this);
}

// This runs on each property change in the user tree, so it must not change that tree itself, or
// it would call itself again.
void UserProfileLayout::updateSignInState()
{
    const bool signedIn = shared->getUserId() != -1;

    if (! signedIn)
    {
        userName.setText ({}, true);
        userName.setEnabled (false);
        loginButton.setButtonText ("Login");
        picture.setUserId (-1);
    }
    else
    {
        userName.setEnabled (true);
        userName.setText (shared->getUserName(), true);
        picture.setUserId (shared->getUserId());
        loginButton.setButtonText ("Logout");
    }

    // Signing in or out changes which fields are visible but not the component's size, so the
    // layout has to be asked for directly.
    resized();
    repaint();
}

void UserProfileLayout::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&)
{
    updateSignInState();
}

void UserProfileLayout::paint (juce::Graphics& g)
{
    updateShiftedColours();
    g.fillAll (findColour (Palette::background));

    if (shared->getUserId() != -1)
        drawRoundedPanel (g, getLocalBounds().reduced (4).toFloat().withHeight ((float) (picture.getBottom() + 12)),
                          findColour (Palette::panel));
}

void UserProfileLayout::resized()
{
    if (getHeight() < minimumHeight)
    {
        // A changed size makes setSize call resized again before it returns. That inner call does
        // the layout, so this one stops here.
        setSize (getWidth(), minimumHeight);
        return;
    }

    const bool signedIn = shared->getUserId() != -1;

    // The headline and website belong to a signed-in account only.
    userHeadline.setVisible (signedIn);
    userURL.setVisible (signedIn);

    if (! signedIn)
        return;

    // With w = 400 the picture is 100 pixels square and ends at y = 120. The right column starts
    // at x = 266 and is 123 wide, and the button, at y = 100, ends level with the picture.
    const int w = getWidth();
    const int q = (int) (w * 0.25);
    picture.setVisible (true);
    picture.setBounds (10, 20, q, q);
    userName.setVisible (true);
    userName.setBounds (2 * w / 3, 20, w / 3 - 10, 20);
    userHeadline.setBounds (2 * w / 3, 45, w / 3 - 10, 20);
    userURL.setBounds (2 * w / 3, 70, w / 3 - 10, 20);
    loginButton.setBounds (2 * w / 3, picture.getBottom() - 20, w / 3 - 10, 20);
}

void UserProfileLayout::buttonClicked (juce::Button* button)
{
    // The button acts only as a logout here; while nobody is signed in, a click is ignored.
    if (button != &loginButton || shared->getUserId() == -1)
        return;

    AccountSession::signOut (*shared);
    sendChangeMessage();
}

void UserProfileLayout::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (webClient.getNumResponses() > 9)
        webClient.pruneResponses();

    const auto base = webClient.getBaseAddress();
    const auto replies = webClient.getAllResponses();

    for (int i = replies.size(); --i >= 0;)
    {
        const auto& reply = replies.getReference (i);

        if (base.isEmpty() || reply.url.toString (false) != base + "registration/get_user_info/")
            continue;

        for (int p = 0; p < reply.tree.getNumProperties(); ++p)
        {
            const auto name = reply.tree.getPropertyName (p);

            // The password is kept out of the user tree, which saveUserData stores. Each other
            // property that really changes calls valueTreePropertyChanged before the loop goes on.
            if (name != juce::Identifier ("password"))
                userTree.setProperty (name, reply.tree.getProperty (name), nullptr);
        }

        // The text is read from the user tree, not the reply, so a property the reply lacks keeps
        // its stored value.
        userName.setText (userTree.getProperty ("user_name").toString(), true);
        userHeadline.setText (userTree.getProperty ("userHeadline").toString(), true);
    }

    resized();
    repaint();
}

void UserProfileLayout::textEditorFocusLost (juce::TextEditor& editor)
{
    // Without an account the text must not reach the user tree or the web service.
    if (shared->getUserId() == -1)
        return;

    storeProfileEdit (*shared, *this, editor);
}
