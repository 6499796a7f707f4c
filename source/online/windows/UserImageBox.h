#pragma once

#include "online/API_Adaptor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MySharedData;

/** A user's picture, found through the user's information on the web service. On the signed-in
    user's own picture a click picks a new one: it is cut to its centred square, scaled to 80 x 80,
    kept as "Profile Image.jpeg" in the settings folder and uploaded (off the message thread; the
    box shows that it is busy meanwhile). */
class UserImageBox : public juce::Component,
                     public juce::ChangeListener,
                     public juce::ValueTree::Listener
{
public:
    UserImageBox();
    ~UserImageBox() override;

    void setUserId (int id);
    int getUserId() const noexcept                  { return userId; }

    void loadCachedImage();
    void saveCachedImage();
    void uploadImage (const juce::File& chosen);

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    const juce::Image& getImage() const noexcept    { return image; }
    bool isUploading() const noexcept               { return uploading; }
    bool hasOpenChooser() const noexcept            { return chooser != nullptr; }
    API_Adaptor& getWebClient() noexcept            { return webClient; }

    /** The picture cache that every picture box shares. */
    static juce::File getCacheFile();

private:
    std::shared_ptr<MySharedData> shared;
    API_Adaptor webClient;
    juce::Image image { juce::Image::RGB, 200, 200, true };
    int userId = -1;
    bool uploading = false;
    std::unique_ptr<juce::FileChooser> chooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UserImageBox)
};
