#pragma once

#include "gui_kit/ColorShiftingComponent.h"
#include "online/API_Adaptor.h"
#include "online/windows/UserImageBox.h"

#include <memory>

class MySharedData;

/** A user's card: picture, name, headline and website. Another user's card is read-only and
    hides an empty headline or website; the signed-in user's own card can be edited, and each
    edit is stored in the user tree and sent to the web service when its field loses focus. */
class UserInfoBox : public ColorShiftingComponent,
                    public juce::TextEditor::Listener,
                    public juce::ChangeListener
{
public:
    UserInfoBox();
    ~UserInfoBox() override;

    void setUserId (int id);
    void setUserData (const juce::ValueTree& tree);
    void updateEditability();

    void resized() override;
    void paint (juce::Graphics&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void textEditorFocusLost (juce::TextEditor&) override;

    juce::TextEditor& getNameEditor() noexcept       { return userName; }
    juce::TextEditor& getHeadlineEditor() noexcept   { return userHeadline; }
    juce::TextEditor& getWebsiteEditor() noexcept    { return userURL; }
    UserImageBox& getPicture() noexcept              { return picture; }
    API_Adaptor& getWebClient() noexcept             { return webClient; }

private:
    API_Adaptor webClient;
    std::shared_ptr<MySharedData> shared;
    juce::ValueTree shownTree;
    UserImageBox picture;
    juce::TextEditor userName { "userName" }, userHeadline { "userHeadline" }, userURL { "userURL" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UserInfoBox)
};

/** What both profile views do when one of their three editors ("userName", "userHeadline",
    "userURL") loses focus: the text goes into the user tree, which is saved, and to the web
    service (on a thread of its own, since that request waits for its answer). */
void storeProfileEdit (MySharedData& shared, juce::Component& owner, juce::TextEditor& editor);
