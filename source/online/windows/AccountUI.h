#pragma once

#include "gui_kit/ColorShiftingComponent.h"
#include "online/windows/LoginLayout.h"

#include <memory>

class InternalPlugin;
class MySharedData;

/** The content of the "My Account" window, always 640 x 422. Signed out it shows the sign-in
    form; signed in, a section selector ("NEWS", "MY ACCOUNT", "LATEST PRESETS") switches a
    scrolling page between the news feed, the profile page and the preset search panel. */
class AccountUI : public ColorShiftingComponent,
                  public juce::ChangeListener,
                  public juce::DeletedAtShutdown
{
public:
    class SectionSelector;

    explicit AccountUI (InternalPlugin* processor);
    ~AccountUI() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    enum Pages { newsPage = 0, accountPage = 1, presetsPage = 2 };

    /** The page of that index (null for a page that is gone). */
    juce::Component* getPage (int index) const;
    SectionSelector& getSelector() noexcept       { return *selector; }
    LoginLayout& getLoginLayout() noexcept        { return login; }
    juce::Viewport& getViewport() noexcept        { return viewport; }

    static constexpr int windowWidth = 640, windowHeight = 422;

private:
    // The profile page is also deleted at shut-down on its own; whichever comes first deletes it.
    std::array<juce::Component::SafePointer<juce::Component>, 3> pages;
    juce::Viewport viewport;
    std::unique_ptr<SectionSelector> selector;
    LoginLayout login;
    std::shared_ptr<MySharedData> shared;
    InternalPlugin* processor = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AccountUI)
};

/** The account window's three section rows; a click selects the row under the pointer. */
class AccountUI::SectionSelector : public juce::Component,
                                   public juce::ChangeBroadcaster
{
public:
    SectionSelector() = default;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    int selected = 0;

    static const juce::StringArray sections;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SectionSelector)
};
