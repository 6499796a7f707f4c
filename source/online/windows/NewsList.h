#pragma once

#include "core/UpperLayerHook.h"
#include "gui_kit/ColorShiftingComponent.h"
#include "gui_kit/views/ImageBox.h"
#include "online/API_Adaptor.h"

#include <memory>

class MySharedData;

/** The account window's "NEWS" page: the entries the web service publishes, one NewsItem each
    (picture, headline, body and an optional action button), stacked top to bottom. It asks once,
    when it is made; the list grows its own height to fit its entries (its viewport scrolls). */
class NewsList : public ColorShiftingComponent,
                 public juce::ChangeListener
{
public:
    class NewsItem;

    NewsList();
    ~NewsList() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    int getNumItems() const noexcept                  { return items.size(); }
    NewsItem* getItem (int index) const noexcept      { return items[index]; }
    API_Adaptor& getWebClient() noexcept              { return webClient; }

    /** Opens an action's web or mail address (never through a shell); tests replace it. */
    static UpperLayerHook<bool (const juce::String&)> linkLauncher;

    /** Hands a content package's address (an action ending in ".zip") to the content library,
        which downloads and installs it in the background; tests replace it. */
    static UpperLayerHook<void (const juce::String&)> contentDownloader;

private:
    API_Adaptor webClient;
    juce::OwnedArray<NewsItem> items;

    juce::URL newsRequest() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NewsList)
};

/** One news entry: picture on the left, headline and up to five lines of body on the right, and
    the entry's action as a button in the bottom-right corner. */
class NewsList::NewsItem : public ColorShiftingComponent,
                           public juce::Button::Listener
{
public:
    explicit NewsItem (juce::ValueTree entry);
    ~NewsItem() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;

    juce::TextButton& getActionButton() noexcept   { return actionButton; }
    ImageBox& getPicture() noexcept                { return picture; }

private:
    juce::ValueTree entry;
    ImageBox picture;
    juce::TextButton actionButton;
    std::shared_ptr<MySharedData> shared;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NewsItem)
};
