#pragma once

#include "gui_kit/ColorShiftingComponent.h"

#include <functional>
#include <memory>

class MySharedData;
namespace juce { class AudioProcessor; }

/** A titled panel with a close button "X" that owns one content component.

    It normally sits in a Screen; a press on its title bar lifts it out of the overlay onto the
    desktop as a free, draggable window. It deletes itself (and its content) on its close
    button, when the content hides itself, or with the overlay that holds it.

    A panel made for a processor names it as its owner (setOwner), so no panel outlives the
    processor its content shows: removeAllFromDesktop (owner) closes and deletes the panels of
    exactly that owner, and leaves every other panel, those of other processors (other plug-in
    instances in the same process) and those without an owner, open. The owner is kept as the
    processor itself, not an untyped address, so any pointer to the same processor (whichever
    of its classes the caller holds it by) names the same owner.
*/
class SettingsWindow : public ColorShiftingComponent,
                       public juce::ComponentListener
{
public:
    /** Takes ownership of the content (not null). */
    SettingsWindow (const juce::String& title, juce::Component* content);
    ~SettingsWindow() override;

    /** The object the content belongs to (nullptr: none; only removeEveryPanelFromDesktop
        closes such a panel). */
    void setOwner (const juce::AudioProcessor* newOwner) noexcept  { owner = newOwner; }
    const juce::AudioProcessor* getOwner() const noexcept          { return owner; }

    juce::Component* getContent() const noexcept           { return content.get(); }
    const juce::String& getTitle() const noexcept          { return title; }

    /** Closes and deletes every panel whose owner is this one, lifted or not, together with
        its content. Panels of other owners and panels without an owner stay open; a null owner
        closes nothing. */
    static void removeAllFromDesktop (const juce::AudioProcessor* owner);

    /** Closes and deletes every panel, whatever its owner: for tearing everything down (a test,
        the end of the process), never for one processor's shut-down. */
    static void removeEveryPanelFromDesktop();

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
    const juce::AudioProcessor* owner = nullptr;
    bool closing = false;

    void liftOntoDesktop();
    static void closePanelsWhere (std::function<bool (const SettingsWindow&)> shouldClose);
    void fitToContent();
    void closeSoon();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsWindow)
};
