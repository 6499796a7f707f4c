/*
 * Shows one component centred over a dimmed work area and ties the overlay's lifetime to it. A
 * press outside the content deletes the overlay at once, while the listener callbacks go through
 * closeSoon, which defers the deletion. The content pointer doubles as the ownership flag:
 * forgetContent clears it, and the destructor deletes only what is still set.
 */
#include "gui_kit/Screen.h"
#include "gui_kit/ScreenAreas.h"

Screen::Screen (juce::Component* c)
    : content (c)
{
    jassert (content != nullptr);

    if (content != nullptr)
    {
        addAndMakeVisible (content);
        // Registered after addAndMakeVisible, because componentVisibilityChanged closes the
        // overlay on a change in either direction, showing included.
        content->addComponentListener (this);

        content->toFront (true);
        content->setAlwaysOnTop (true);
        content->setVisible (true);

        if (content->getWidth() == 0)
            content->setSize (300, 450);

        centreContent();
        content->setRepaintsOnMouseActivity (true);
    }

    setVisible (true);
    setOpaque (false);
    setAlwaysOnTop (true);
    toFront (false);
    setInterceptsMouseClicks (true, true);

    setBounds (getPrimaryUserArea());

    if (isDisplayAvailable())
        addToDesktop (juce::ComponentPeer::windowIsTemporary);

    centreContent();
    repaint();
}

Screen::~Screen()
{
    if (auto* c = content)
    {
        // Unregisters and clears the pointer first, so deleting the content cannot call back into
        // closeSoon on a dying overlay.
        forgetContent();
        delete c;
    }
}

void Screen::centreContent()
{
    if (content != nullptr)
        content->setCentrePosition (getLocalBounds().getCentre());
}

void Screen::forgetContent()
{
    if (content != nullptr)
        content->removeComponentListener (this);

    content = nullptr;
}

void Screen::closeSoon()
{
    setVisible (false);

    // The safe pointer turns null if the overlay is deleted before the message runs, and the
    // delete then does nothing.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<Screen> (this)]
    {
        delete safe.getComponent();
    });
}

void Screen::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xb2000000));
}

void Screen::resized()
{
    centreContent();
    repaint();
}

void Screen::mouseDown (const juce::MouseEvent& e)
{
    // Only a press on the dimmed area, outside the content, closes the overlay.
    if (content == nullptr || ! content->getBounds().contains (e.getEventRelativeTo (this).getPosition()))
        delete this;
}

void Screen::childrenChanged()
{
    if (content != nullptr && getIndexOfChildComponent (content) < 0)
    {
        // Clearing the pointer also makes componentParentHierarchyChanged ignore the same removal,
        // so only one of the two closes the overlay.
        forgetContent();
        closeSoon();
    }
}

void Screen::componentParentHierarchyChanged (juce::Component& c)
{
    // The framework reports a removed child to its parent only while the parent is showing;
    // the child itself always hears of it.
    if (&c == content && c.getParentComponent() != this)
    {
        forgetContent();
        closeSoon();
    }
}

void Screen::componentVisibilityChanged (juce::Component& c)
{
    if (&c == content)
        closeSoon();
}

void Screen::componentBeingDeleted (juce::Component& c)
{
    if (&c == content)
    {
        forgetContent();
        closeSoon();
    }
}
