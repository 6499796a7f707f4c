#pragma once

// Clicks as the framework delivers them, for the controls' click handling.
//
// A windowing system reports a press and a release; the framework's MouseInputSource turns them
// into mouseDown and mouseUp, and it hands mouse-up the modifiers from *before* the release, so
// a right click reaches mouseUp with the right button still set. Tests that send mouse-ups
// without modifiers miss whatever a control does twice because of that.

#include "support/ControlsTestSupport.h"
#include "support/GuiKitTestSupport.h"
#include "gui_kit/ScreenAreas.h"

namespace fervor::test
{
/** A click sent straight to the component, its events built as the framework's
    MouseInputSource builds them: mouse-down and mouse-up both carry the pressed button. */
inline void clickAsDelivered (juce::Component& c, juce::Point<float> at, juce::ModifierKeys button)
{
    c.mouseDown (makeMouseEvent (c, at, button));
    c.mouseUp (makeMouseEvent (c, at, button, at));
}

/** Puts a component on the desktop (a real window under Xvfb) while it lives, and clicks it
    through its peer: ComponentPeer::handleMouseEvent with the button state a windowing system
    reports (pressed, then none), the framework doing the rest. Without a display the component
    stays off the desktop and onDesktop() is false. */
class OnDesktop
{
public:
    explicit OnDesktop (juce::Component& c) : component (c)
    {
        (void) juce::Desktop::getInstance().getDisplays();   // opens the display
        ignoreXErrors();

        if (! isDisplayAvailable())
            return;

        component.setTopLeftPosition (200, 200);
        component.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        component.setVisible (true);
    }

    ~OnDesktop()
    {
        if (component.isOnDesktop())
            component.removeFromDesktop();
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys::currentModifiers.withoutMouseButtons();
    }

    bool onDesktop() const { return component.getPeer() != nullptr; }

    /** Press and release of one button at a point of the component, as the X11 back end
        reports them (the global modifiers follow the button, as there). */
    void click (juce::Point<float> at, juce::ModifierKeys button)
    {
        press (at, button);
        release (at);
    }

    void press (juce::Point<float> at, juce::ModifierKeys button)
    {
        auto& mods = juce::ModifierKeys::currentModifiers;
        mods = mods.withoutMouseButtons().withFlags (button.getRawFlags());
        send (at, mods, 1000);
    }

    void release (juce::Point<float> at)
    {
        auto& mods = juce::ModifierKeys::currentModifiers;
        mods = mods.withoutMouseButtons();
        send (at, mods, 50);
    }

private:
    juce::Component& component;

    void send (juce::Point<float> at, juce::ModifierKeys mods, int millisecondsAfterLastEvent)
    {
        auto* peer = component.getPeer();
        ASSERT_NE (peer, nullptr);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                eventTime += millisecondsAfterLastEvent);
    }

    /** A press comes a second after the last event (no two clicks make a double click), its
        release 50 ms after it. */
    inline static juce::int64 eventTime = juce::Time::currentTimeMillis();
};
} // namespace fervor::test
