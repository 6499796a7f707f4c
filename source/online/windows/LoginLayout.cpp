/*
 * Collects sign-in or sign-up details, runs the web requests off the message thread and stores the
 * replies in the shared user tree. signUp() or signIn() starts a chain: handleAccountReply()
 * stores a reply that names an account, lookUpAccount() then fetches the user information, and a
 * last request saves a name if the account has none. setBusy (true) opens the chain and the
 * callbacks that end it call setBusy (false), so a new way out must do the same. The fields hold
 * their prompts as ordinary text.
 */
#include "online/windows/LoginLayout.h"

#include "core/MySharedData.h"
#include "core/SharedConstants.h"
#include "gui_kit/DisplayWindow.h"
#include "gui_kit/StyleSheet.h"
#include "gui_kit/views/ImageBox.h"
#include "online/API_Adaptor.h"
#include "online/windows/AccountSession.h"

namespace
{
const juce::String emailPrompt ("email"), userPrompt ("username or email"), signUpUserPrompt ("username"),
                   passwordPrompt ("password"), confirmPrompt ("password (confirm)");

bool isValidEmail (const juce::String& email)
{
    return email.isNotEmpty() && email.containsChar ('@') && email.containsChar ('.') && ! email.containsChar (' ');
}

bool isValidUserName (const juce::String& name)
{
    // Letters, digits and underscores are kept and the result must equal the input: "ann.b"
    // shrinks to "annb" and is refused.
    return name.isNotEmpty() && name != userPrompt
        && name.retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") == name;
}
} // namespace

void showMessageInComponent (juce::Component* parent, const juce::String& text)
{
    if (parent == nullptr)
        return;

    auto* window = new DisplayWindow (text);
    parent->addAndMakeVisible (window);
    window->setCentrePosition (parent->getLocalBounds().getCentre());

    // Shrinks the message about its own centre while it fades out over 2.5 seconds. A window of
    // 200 x 100 at (0, 0) ends as 100 x 50 at (50, 25).
    const auto b = window->getBounds();
    juce::Desktop::getInstance().getAnimator().animateComponent (window, { b.getX() + b.getWidth() / 4, b.getY() + b.getHeight() / 4,
                                                                           b.getWidth() / 2, b.getHeight() / 2 },
                                                                 0.0f, 2500, true, 0.0, 1.0);
}

//==============================================================================
LoginLayout::PasswordField::PasswordField (const juce::String& name, const juce::String& p)
    : juce::Label (name), prompt (p)
{
}

void LoginLayout::PasswordField::paint (juce::Graphics& g)
{
    g.setColour (findColour (juce::Label::outlineColourId));
    g.drawRect (getLocalBounds(), 1);

    // During editing the text editor lies on top and shows the text itself, so just the outline is
    // drawn.
    if (isBeingEdited())
        return;

    const auto text = getText();
    g.setColour (findColour (juce::Label::textColourId).withMultipliedAlpha (isEnabled() ? 1.0f : 0.25f));
    g.setFont (getFont());
    // The prompt is drawn readably; other text becomes one star per character.
    g.drawFittedText (text == prompt ? text : juce::String::repeatedString ("*", text.length()),
                      3, 3, getWidth() - 6, getHeight() - 6, getJustificationType(), juce::jmax (1, getHeight() - 6),
                      getMinimumHorizontalScale());
}

//==============================================================================
LoginLayout::LoginLayout()
    : shared (getSharedData())
{
    const auto text = findColour (Palette::text);

    // The casts are needed because a braced list in a range loop must have a single element type.
    for (auto* field : { &emailField, &userNameField, static_cast<juce::Label*> (&passwordField), static_cast<juce::Label*> (&confirmField) })
    {
        // A single click starts editing, and losing the focus keeps what was typed.
        field->setEditable (true, false, false);
        field->setColour (juce::Label::textColourId, text);
        field->setColour (juce::Label::textWhenEditingColourId, text);
        field->setColour (juce::TextEditor::textColourId, text);
        field->setColour (juce::Label::outlineColourId, text);
        addAndMakeVisible (field);
        field->addListener (this);
    }

    for (auto* button : { &signUpToggle, &loginToggle, &submitButton })
    {
        button->setColour (juce::TextButton::buttonColourId, juce::Colour (0xff800080));
        button->setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
        button->addListener (this);
        addAndMakeVisible (button);
    }

    emailField.setText (storedEmail().isEmpty() ? emailPrompt : storedEmail(), juce::dontSendNotification);
    userNameField.setText (userPrompt, juce::dontSendNotification);
    passwordField.setText (passwordPrompt, juce::dontSendNotification);
    confirmField.setText (confirmPrompt, juce::dontSendNotification);

    signUpToggle.setButtonText ("Sign Up");
    loginToggle.setButtonText ("Login");
    submitButton.setButtonText ("Login");

    const auto email = emailField.getText();
    // With a stored e-mail the form opens on "Login", without one on "Sign Up".
    const bool haveEmail = email.isNotEmpty() && email != emailPrompt;
    loginToggle.setToggleState (haveEmail, juce::dontSendNotification);
    signUpToggle.setToggleState (! haveEmail, juce::dontSendNotification);

    updateMode();
    updatePromptStyles();
}

LoginLayout::~LoginLayout()
{
    stopTimer();
}

// The placeholder account counts as having no e-mail, so callers need just the test for empty.
juce::String LoginLayout::storedEmail() const
{
    const auto email = shared->getUserEmail();
    return email == shared->getPlaceholderAccountEmail() ? juce::String() : email;
}

// Sets the form for registering or for logging in. The user name field is filled anew each time,
// so text typed there is lost when the mode changes.
void LoginLayout::updateMode()
{
    if (shared->getUserId() != -1 || signUpToggle.getToggleState())
    {
        emailField.setVisible (true);
        confirmField.setVisible (true);
        userNameField.setText (signUpUserPrompt, juce::dontSendNotification);
        submitButton.setButtonText ("Register");
    }
    else
    {
        emailField.setVisible (false);
        confirmField.setVisible (false);
        userNameField.setText (storedEmail().isEmpty() ? userPrompt : storedEmail(), juce::dontSendNotification);
        submitButton.setButtonText ("Login");
    }

    resized();
}

void LoginLayout::updatePromptStyles()
{
    const auto text = findColour (Palette::text);

    // One word covers both prompts of a field: "username" is found in "username or email", and
    // "password" in "password (confirm)".
    const std::pair<juce::Label*, const char*> fields[] = { { &userNameField, "username" }, { &passwordField, "password" },
                                                            { &confirmField, "password" }, { &emailField, "email" } };

    for (const auto& [field, word] : fields)
    {
        const bool prompt = field->getText().contains (word);
        field->setFont (juce::Font (12.0f, prompt ? juce::Font::italic : juce::Font::plain));
        const auto colour = prompt ? text.withAlpha ((juce::uint8) 0x80) : text;
        field->setColour (Palette::text, colour);
        field->setColour (juce::Label::textColourId, colour);
    }
}

void LoginLayout::resized()
{
    // The form is not shown to a signed-in user, so its layout can wait.
    if (shared->getUserId() != -1)
        return;

    const int w = getWidth();
    signUpToggle.setBounds (0, 0, w / 2, 20);
    loginToggle.setBounds (w / 2, 0, w / 2, 20);

    int i = 0;

    // The rows lie at 30, 60, 90 and 120. Hidden fields keep their places, so logging in shows the
    // middle two and the button stays at 150.
    for (auto* field : { &emailField, &userNameField, static_cast<juce::Label*> (&passwordField), static_cast<juce::Label*> (&confirmField) })
        field->setBounds (0, 30 + 30 * i++, w, 20);

    submitButton.setVisible (true);
    submitButton.setBounds (0, 150, w, 20);
}

// The owner hides and shows the form as the user signs in and out, so its mode and prompts are
// brought up to date here.
void LoginLayout::visibilityChanged()
{
    updateMode();
    updatePromptStyles();
    resized();
}

void LoginLayout::editorShown (juce::Label* label, juce::TextEditor& editor)
{
    if (label == &passwordField || label == &confirmField)
        editor.setPasswordCharacter ((juce::juce_wchar) '*');
}

void LoginLayout::labelTextChanged (juce::Label* label)
{
    if (label->getText().isEmpty())
    {
        const auto prompt = label == &emailField ? emailPrompt
                          : label == &userNameField ? userPrompt
                          : label == &passwordField ? passwordPrompt
                          : confirmPrompt;
        // Set without a notification, as this method would otherwise be called again for its own
        // change.
        label->setText (prompt, juce::dontSendNotification);
    }

    updatePromptStyles();
}

void LoginLayout::buttonClicked (juce::Button* button)
{
    if (button == &signUpToggle || button == &loginToggle)
    {
        // Both toggles are set from the same click, so exactly one of them is on.
        signUpToggle.setToggleState (button == &signUpToggle, juce::dontSendNotification);
        loginToggle.setToggleState (button == &loginToggle, juce::dontSendNotification);
        updateMode();
    }
    else if (button == &submitButton && ! busy)
    {
        if (signUpToggle.getToggleState())
            signUp();
        else
            signIn();
    }
}

// The checks run in turn, and the first that fails shows its message and returns before the form
// is made busy.
void LoginLayout::signUp()
{
    const auto email = emailField.getText(), userName = userNameField.getText();
    const auto password = passwordField.getText();

    if (! isValidEmail (email))
        return showMessageInComponent (this, "Invalid Email");

    if (! isValidUserName (userName))
        return showMessageInComponent (this, "User Name Invalid");

    if (password != confirmField.getText())
        return showMessageInComponent (this, "Passwords Don't Match");

    setBusy (true);
    // The work runs on another thread, so it takes copies of the texts and makes a client of its
    // own. The second function may use this, because the result is dropped if the form was deleted
    // meanwhile.
    AccountSession::runInBackground<juce::ValueTree> (*this,
        [email, userName, password] { API_Adaptor client; return client.registerCustomer (email, userName, password); },
        [this, userName] (juce::ValueTree reply) { handleAccountReply (reply, userName); });
}

void LoginLayout::signIn()
{
    const auto identity = userNameField.getText();
    const auto password = passwordField.getText();

    // The previous account is cleared before the request goes out, so a failed login does not
    // bring it back.
    AccountSession::signOut (*shared);

    setBusy (true);
    AccountSession::runInBackground<juce::ValueTree> (*this,
        [identity, password] { API_Adaptor client; return client.login (identity, password); },
        [this, identity] (juce::ValueTree reply) { handleAccountReply (reply, identity); });
}

void LoginLayout::handleAccountReply (const juce::ValueTree& reply, const juce::String& userName)
{
    if (reply.hasProperty ("error_message"))
    {
        showMessageWindow (reply.getProperty ("error_message").toString());
        setBusy (false);
        return;
    }

    // Only a reply that names the account signs in; anything else (an empty or unexpected
    // answer) leaves the tree alone and the look-up below decides.
    if (AccountSession::isAccountReply (reply))
    {
        showMessageWindow ("Success!!");
        AccountSession::copyReply (*shared, reply);
        // Tells the account window to change from the form to the pages. The form still exists
        // behind them, and the look-up below carries on.
        sendChangeMessage();
    }

    lookUpAccount (userName);
}

void LoginLayout::lookUpAccount (const juce::String& userName)
{
    // Without an e-mail of the account the look-up would fetch the placeholder account.
    const auto email = storedEmail();

    // Reached with no e-mail when the reply did not name an account and none was stored before;
    // the chain ends here.
    if (email.isEmpty())
    {
        showMessageWindow ("Network Error");
        setBusy (false);
        return;
    }

    AccountSession::runInBackground<juce::ValueTree> (*this,
        [email] { API_Adaptor client; return client.getUserInfo (email, true); },
        [this, userName] (juce::ValueTree info)
        {
            // User information names the account by "userId", whereas a sign-in reply is
            // recognised by "id", so the two tests are not interchangeable.
            if (! info.hasProperty ("userId"))
            {
                showMessageWindow ("Network Error");
                setBusy (false);
                return;
            }

            AccountSession::copyReply (*shared, info);
            updateMode();
            updatePromptStyles();

            if (info.getProperty ("name").toString().isNotEmpty())
            {
                setBusy (false);
                return;
            }

            // The account has no name yet, so it gets what the user typed, which after a login may
            // be an e-mail address. The password is left out of the record that is sent back.
            auto named = AccountSession::withoutPassword (info);
            named.setProperty ("name", userName, nullptr);

            // The result carries no meaning: runInBackground() stores what the work returns, so
            // the work must return something.
            AccountSession::runInBackground<bool> (*this,
                [named] { API_Adaptor client; client.setUserInfo (named); return true; },
                [this] (bool) { setBusy (false); });
        });
}

void LoginLayout::setBusy (bool shouldBeBusy)
{
    busy = shouldBeBusy;

    for (auto* child : getChildren())
        if (dynamic_cast<DisplayWindow*> (child) == nullptr)
            child->setEnabled (! busy);

    // The timer exists for the waiting animation and runs just while a request is under way.
    if (busy)
        startTimer (100);
    else
        stopTimer();

    repaint();
}

void LoginLayout::timerCallback()
{
    ++busyTicks;
    repaint();
}

void LoginLayout::paintOverChildren (juce::Graphics& g)
{
    // Painted over the children, so the veil covers the disabled fields as well.
    if (! busy)
        return;

    g.setColour (findColour (Palette::background).withAlpha (0.5f));
    g.fillRect (getLocalBounds());
    g.setColour (findColour (Palette::text));
    g.setFont (15.0f);
    // A tick stands for 100 ms, the timer's interval, so this is elapsed time. The text is centred
    // in at most the top 180 pixels, where the fields and the button lie, even if the form is
    // taller.
    g.drawText (ImageBox::busyDots ((juce::int64) busyTicks * 100), getLocalBounds().withHeight (juce::jmax (20, juce::jmin (getHeight(), 180))),
                juce::Justification::centred, false);
}
