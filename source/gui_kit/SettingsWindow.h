#pragma once

#include "gui_kit/ColorShiftingComponent.h"

#include <memory>

class MySharedData;

/** A titled panel with a close button "X" that owns one content component.

    It normally sits in a Screen; a press on its title bar lifts it out of the overlay onto the
    desktop as a free, draggable window. It deletes itself (and its content) on its close
    button, when the content hides itself, or with the overlay that holds it.

    A panel may name the object its content belongs to (setOwner, normally a processor).
    removeAllFromDesktop (owner) then closes and deletes every panel of that owner, so no panel
    outlives the processor its content shows.
*/
class SettingsWindow : public ColorShiftingComponent,
                       public juce::ComponentListener
{
public:
    /** Takes ownership of the content (not null). */
    SettingsWindow (const juce::String& title, juce::Component* content);
    ~SettingsWindow() override;

    /** The object the content belongs to (nullptr: unknown, closed by every owner's shut-down). */
    void setOwner (const void* newOwner) noexcept          { owner = newOwner; }
    const void* getOwner() const noexcept                  { return owner; }

    juce::Component* getContent() const noexcept           { return content.get(); }
    const juce::String& getTitle() const noexcept          { return title; }

    /** Closes and deletes every panel of the owner, lifted or not, together with its content.
        A null owner closes every panel. Panels without an owner are always closed. */
    static void removeAllFromDesktop (const void* owner = nullptr);

    /** The panels that were lifted onto the desktop, in the order they were lifted. */
    static const juce::Array<SettingsWindow*>& getOpenWindows() noexcept;

    /** Height of the title bar. */
    static constexpr int titleBarHeight = 30;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void childBoundsChanged (juce::Component*) override;

    void componentVisibilityChanged (juce::Component&) override;

private:
    std::shared_ptr<MySharedData> shared;
    juce::String title;
    std::unique_ptr<juce::Component> content;
    juce::TextButton closeButton { "X" };
    juce::ComponentDragger dragger;
    const void* owner = nullptr;
    bool closing = false;

    void liftOntoDesktop();
    void fitToContent();
    void closeSoon();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsWindow)
};
