/*
 * Runs a titled panel around one content component, from its place in an overlay to a free desktop
 * window and its deletion. Two static lists on the message thread track the panels: one holds
 * every living panel and serves closing by owner, the other holds those lifted by a title bar
 * press. Closing from the button or by hidden content is deferred through closeSoon, while
 * closePanelsWhere deletes directly.
 */
#include "gui_kit/SettingsWindow.h"
#include "gui_kit/ScreenAreas.h"
#include "core/MySharedData.h"

namespace
{
    juce::Array<SettingsWindow*>& liftedWindows()
    {
        static juce::Array<SettingsWindow*> windows;
        return windows;
    }

    juce::Array<SettingsWindow*>& allWindows()
    {
        static juce::Array<SettingsWindow*> windows;
        return windows;
    }
}

SettingsWindow::SettingsWindow (const juce::String& newTitle, juce::Component* newContent)
    : shared (getSharedData()),
      title (newTitle),
      content (newContent)
{
    jassert (content != nullptr);

    if (content != nullptr)
    {
        addAndMakeVisible (*content);
        content->addComponentListener (this);
    }

    closeButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    closeButton.onClick = [this] { closeSoon(); };
    addAndMakeVisible (closeButton);

    // The extra 20 is a 10-pixel margin on each side, the extra 40 the 30-pixel title bar plus 10
    // below. Content of 300 x 200 gives a panel of 320 x 240, and resized() hands the same 300 x
    // 200 back.
    if (content != nullptr)
        setSize (content->getWidth() + 20, content->getHeight() + 40);

    setOpaque (false);
    allWindows().add (this);
}

SettingsWindow::~SettingsWindow()
{
    liftedWindows().removeFirstMatchingValue (this);
    allWindows().removeFirstMatchingValue (this);

    // Stops listening before the content is destroyed, so its destruction cannot call back into
    // this panel.
    if (content != nullptr)
        content->removeComponentListener (this);

    content.reset();
    title.clear();
    shared.reset();
}

const juce::Array<SettingsWindow*>& SettingsWindow::getOpenWindows() noexcept
{
    return liftedWindows();
}

void SettingsWindow::removeAllFromDesktop (const juce::AudioProcessor* ownerToClose)
{
    if (ownerToClose == nullptr)
        return;   // "no owner" is no owner to close for: ownerless panels belong to nobody

    closePanelsWhere ([ownerToClose] (const SettingsWindow& w) { return w.owner == ownerToClose; });
}

void SettingsWindow::removeEveryPanelFromDesktop()
{
    closePanelsWhere ([] (const SettingsWindow&) { return true; });
}

void SettingsWindow::closePanelsWhere (std::function<bool (const SettingsWindow&)> shouldClose)
{
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return;   // the framework has shut down: nothing is on the desktop any more

    std::unique_ptr<juce::MessageManagerLock> lock;

    // Off the message thread the lock must be held before the lists or components are touched, and
    // it stays held until the function returns.
    if (! juce::MessageManager::existsAndIsCurrentThread())
        lock = std::make_unique<juce::MessageManagerLock>();

    // Copy first: deleting a panel changes the lists.
    juce::Array<juce::Component::SafePointer<SettingsWindow>> toClose;

    for (auto* window : allWindows())
        if (shouldClose (*window))
            toClose.add (window);

    // The safe pointers skip a panel that went away with an earlier one. A panel still inside a
    // Screen needs no extra step: its deletion notifies the overlay, which then closes itself.
    for (auto& window : toClose)
    {
        if (auto* w = window.getComponent())
        {
            if (w->isOnDesktop())
                w->removeFromDesktop();

            delete w;
        }
    }
}

void SettingsWindow::closeSoon()
{
    if (closing)
        return;

    closing = true;
    // Inside a Screen, hiding the panel makes the overlay post its own deletion first. That
    // deletes this panel too, so the safe pointer below is null by the time its message runs.
    setVisible (false);

    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<SettingsWindow> (this)]
    {
        delete safe.getComponent();
    });
}

void SettingsWindow::resized()
{
    if (content != nullptr)
        content->setBounds (10, titleBarHeight, getWidth() - 20, getHeight() - 40);

    closeButton.setBounds (getWidth() - 25, 5, 20, 20);
}

void SettingsWindow::fitToContent()
{
    if (content == nullptr)
        return;

    // Taken before setSize, which keeps the top left corner fixed. A free panel widened from 320
    // to 420 around this centre therefore grows 50 pixels to each side.
    const auto centre = getBounds().getCentre();
    setSize (content->getWidth() + 20, content->getHeight() + 40);

    if (auto* parent = getParentComponent())
        setCentrePosition (parent->getLocalBounds().getCentre());
    else if (isOnDesktop())
        setCentrePosition (getPrimaryUserArea().getCentre());
    else
        setCentrePosition (centre);
}

void SettingsWindow::childBoundsChanged (juce::Component* child)
{
    // The size check ends the loop between panel and content: once the panel fits, the bounds set
    // by resized() cause no further resizing.
    if (child != nullptr && child == content.get())
        if (getWidth() != content->getWidth() + 20 || getHeight() != content->getHeight() + 40)
            fitToContent();
}

void SettingsWindow::paint (juce::Graphics& g)
{
    updateShiftedColours();

    drawRoundedPanel (g, getLocalBounds().toFloat(), findColour (Palette::panel));

    g.setColour (findColour (Palette::control).withAlpha ((juce::uint8) 0x99));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) getWidth(), (float) titleBarHeight, 4.0f);

    g.setColour (findColour (Palette::accent));
    g.setFont (juce::Font (20.0f));
    g.drawText (title, juce::Rectangle<int> (0, 0, getWidth(), titleBarHeight), juce::Justification::centred, true);
}

void SettingsWindow::liftOntoDesktop()
{
    // Read while the panel still has its parent, since its own bounds are relative to that parent.
    // A parent is required here; mouseDown checks for it.
    const auto screenBounds = getScreenBounds();

    getParentComponent()->removeChildComponent (this);   // the overlay goes away by itself
    setBounds (screenBounds);

    if (isDisplayAvailable())
        addToDesktop (juce::ComponentPeer::windowIsTemporary);

    // Recorded even when no display is available and the panel was not put on the desktop.
    liftedWindows().addIfNotAlreadyThere (this);
}

void SettingsWindow::mouseDown (const juce::MouseEvent& e)
{
    if (e.getEventRelativeTo (this).y >= titleBarHeight)
        return;

    // Only the first press finds a parent. Lifting comes before the drag starts, so the drag moves
    // the free window and not a child of the overlay.
    if (getParentComponent() != nullptr)
        liftOntoDesktop();

    dragger.startDraggingComponent (this, e.getEventRelativeTo (this));
}

void SettingsWindow::mouseDrag (const juce::MouseEvent& e)
{
    if (isOnDesktop())
        dragger.dragComponent (this, e.getEventRelativeTo (this), nullptr);
}

void SettingsWindow::componentVisibilityChanged (juce::Component& c)
{
    if (&c == content.get() && ! c.isVisible())
        closeSoon();
}
