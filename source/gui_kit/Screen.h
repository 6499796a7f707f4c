#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A dimming overlay over the primary display's work area that holds one centred component.

    It owns its content and deletes itself (and the content) on a press on the dimmed area, when
    the content hides itself, or at shutdown. When the content leaves the overlay or is deleted
    by others, the overlay forgets it and goes away without deleting it. Create it on the heap
    and keep no pointer to it:

        new Screen (new SettingsWindow ("Title", new MyContent()));
*/
class Screen : public juce::Component,
               public juce::ComponentListener,
               public juce::DeletedAtShutdown
{
public:
    /** Takes ownership of the content (not null). */
    explicit Screen (juce::Component* content);
    ~Screen() override;

    juce::Component* getContent() const noexcept       { return content; }

    void mouseDown (const juce::MouseEvent&) override;
    void childrenChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    void componentParentHierarchyChanged (juce::Component&) override;
    void componentVisibilityChanged (juce::Component&) override;
    void componentBeingDeleted (juce::Component&) override;

private:
    juce::Component* content = nullptr;   // owned

    void centreContent();
    void forgetContent();

    /** Hides the overlay now and deletes it from the message loop (never inside a callback of
        the content, which may still be running). */
    void closeSoon();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Screen)
};
