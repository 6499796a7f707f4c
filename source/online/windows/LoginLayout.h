#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MySharedData;

/** Shows a short message over a component: the message window, centred in the component, which
    shrinks and fades away within about two seconds. */
void showMessageInComponent (juce::Component* parent, const juce::String& text);

/** The account window's sign-in and sign-up form: e-mail, user name, password and its
    confirmation (each field's text is its own prompt until something is typed), a two-part
    "Sign Up" / "Login" switch and the submit button.

    The requests to the web service wait for their answers (up to 20 s), so they run on a thread
    of their own; meanwhile the form is busy (its controls disabled, animated dots over it) and the
    rest of the program stays usable. The password is sent and forgotten: never shown, stored or
    logged. */
class LoginLayout : public juce::Component,
                    public juce::ChangeBroadcaster,
                    public juce::Button::Listener,
                    public juce::Label::Listener,
                    private juce::Timer
{
public:
    LoginLayout();
    ~LoginLayout() override;

    void updateMode();
    void updatePromptStyles();

    void resized() override;
    void visibilityChanged() override;
    void paintOverChildren (juce::Graphics&) override;
    void buttonClicked (juce::Button*) override;
    void labelTextChanged (juce::Label*) override;
    void editorShown (juce::Label*, juce::TextEditor&) override;

    bool isSignUpMode() const                   { return signUpToggle.getToggleState(); }
    bool isBusy() const noexcept                { return busy; }

    juce::Label& getEmailField() noexcept       { return emailField; }
    juce::Label& getUserNameField() noexcept    { return userNameField; }
    juce::Label& getPasswordField() noexcept    { return passwordField; }
    juce::Label& getConfirmField() noexcept     { return confirmField; }
    juce::TextButton& getSignUpToggle() noexcept { return signUpToggle; }
    juce::TextButton& getLoginToggle() noexcept  { return loginToggle; }
    juce::TextButton& getSubmitButton() noexcept { return submitButton; }

private:
    /** A password field: its text is drawn as stars, except while it shows its prompt. */
    class PasswordField : public juce::Label
    {
    public:
        PasswordField (const juce::String& name, const juce::String& prompt);
        void paint (juce::Graphics&) override;

    private:
        juce::String prompt;
    };

    juce::Label emailField { "email" }, userNameField { "userName" };
    PasswordField passwordField { "password", "password" }, confirmField { "password2", "password (confirm)" };
    juce::TextButton signUpToggle, loginToggle, submitButton;
    std::shared_ptr<MySharedData> shared;
    bool busy = false;
    int busyTicks = 0;

    juce::String storedEmail() const;
    void signUp();
    void signIn();
    void handleAccountReply (const juce::ValueTree& reply, const juce::String& userName);
    void lookUpAccount (const juce::String& userName);
    void setBusy (bool);
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoginLayout)
};
