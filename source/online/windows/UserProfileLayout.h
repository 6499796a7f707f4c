#pragma once

#include "gui_kit/ColorShiftingComponent.h"
#include "online/API_Adaptor.h"
#include "online/windows/UserImageBox.h"

#include <memory>

class MySharedData;

/** The account window's "MY ACCOUNT" page: the signed-in user's picture, name, headline and
    website, and the Login/Logout button. It follows the user tree: signing in through the form
    fills it, and "Logout" removes the account from the tree (the page's change message then
    brings the form back). */
class UserProfileLayout : public ColorShiftingComponent,
                          public juce::TextEditor::Listener,
                          public juce::Button::Listener,
                          public juce::ChangeListener,
                          public juce::ValueTree::Listener,
                          public juce::ChangeBroadcaster,
                          public juce::DeletedAtShutdown
{
public:
    UserProfileLayout();
    ~UserProfileLayout() override;

    void updateSignInState();

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void textEditorFocusLost (juce::TextEditor&) override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

    juce::TextButton& getLoginButton() noexcept      { return loginButton; }
    juce::TextEditor& getNameEditor() noexcept       { return userName; }
    juce::TextEditor& getHeadlineEditor() noexcept   { return userHeadline; }
    juce::TextEditor& getWebsiteEditor() noexcept    { return userURL; }
    UserImageBox& getPicture() noexcept              { return picture; }
    API_Adaptor& getWebClient() noexcept             { return webClient; }

private:
    API_Adaptor webClient;
    std::shared_ptr<MySharedData> shared;
    UserImageBox picture;
    juce::TextButton loginButton;
    juce::ValueTree userTree;
    int minimumHeight = 200;
    juce::TextEditor userName { "userName" }, userHeadline { "userHeadline" }, userURL { "userURL" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UserProfileLayout)
};
