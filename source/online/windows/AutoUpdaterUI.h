#pragma once

#include "core/UpperLayerHook.h"
#include "gui_kit/ColorShiftingComponent.h"
#include "online/API_Adaptor.h"

#include <memory>

class MySharedData;

/** The content of the updater window ("Quillmoor Software Plugins"): the maker's products that
    the web service lists, each with the version installed here (the product's record in the
    shared user tree), the version available and an action button.

    It asks its own web client for the current versions when it opens, and again while the list
    is empty, waiting longer after each empty answer (1 s, doubling up to a minute). Installers are
    downloaded into the "Updates" folder, which it clears of installers older than three days when
    it opens. A downloaded installer is never started from here: there is no signature check for
    installers on this system, so "Install" shows the downloaded file to the user instead. */
class AutoUpdaterUI : public ColorShiftingComponent,
                      public juce::Button::Listener,
                      public juce::DeletedAtShutdown,
                      public juce::ChangeListener,
                      public juce::Timer
{
public:
    explicit AutoUpdaterUI (juce::ValueTree userTree);
    ~AutoUpdaterUI() override;

    void paint (juce::Graphics&) override;
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;

    bool isInstalled (const juce::String& product) const;
    float installedVersion (const juce::String& product) const;

    /** The website address of a product's page. */
    juce::String productPageFor (const juce::String& product) const;

    /** The current product list (invalid until a versions answer with products came in). */
    juce::ValueTree getProductList() const                { return productList; }
    juce::TextButton* getActionButton (int row) const     { return actionButtons[row]; }
    juce::HyperlinkButton* getLinkButton (int row) const  { return linkButtons[row]; }
    API_Adaptor& getWebClient() noexcept                  { return webClient; }

    /** The clock of the installer clean-up and of the waits between requests; tests replace it. */
    static UpperLayerHook<juce::Time()> clock;

    /** Opens a product page (http or https only, never through a shell); tests replace it. */
    static UpperLayerHook<bool (const juce::String&)> linkLauncher;

    /** Shows a downloaded installer to the user (its folder in the file manager); tests replace it. */
    static UpperLayerHook<bool (const juce::File&)> installerRevealer;

    static constexpr int firstRetryDelayMs = 1000;
    static constexpr int longestRetryDelayMs = 60000;

private:
    class ProductLink;

    juce::ValueTree userTree;
    juce::ValueTree productList;
    juce::OwnedArray<juce::HyperlinkButton> linkButtons;
    juce::OwnedArray<juce::TextButton> actionButtons;
    std::shared_ptr<MySharedData> shared;
    API_Adaptor webClient;

    juce::int64 nextRequestTime = 0;
    int retryDelayMs = firstRetryDelayMs;

    juce::URL versionsRequest() const;
    void askForVersions();
    void updateActionButton (juce::TextButton&, const juce::ValueTree& record);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutoUpdaterUI)
};
