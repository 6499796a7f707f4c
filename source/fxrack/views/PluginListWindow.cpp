/*
 * Wraps the framework's plug-in list component in a window that works on the shared format
 * manager, known list and settings, and records itself in openWindows while it exists.
 */
#include "fxrack/views/PluginListWindow.h"

#include "core/MySharedData.h"
#include "gui_kit/StyleSheet.h"

juce::Array<PluginListWindow*> PluginListWindow::openWindows;

PluginListWindow::PluginListWindow()
    : juce::DocumentWindow ("Available Plugins",
                            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                            juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, true),
      shared (getSharedData())
{
    openWindows.add (this);

    const auto crashRecord = MySharedData::getCrashedPluginsListFile();
    // The list component's scanner writes its crash record to this file, so the folder has to
    // exist.
    crashRecord.getParentDirectory().createDirectory();

    setContentOwned (new juce::PluginListComponent (shared->pluginFormatManager, shared->knownPluginList,
                                                    crashRecord, &shared->getSettings()),
                     true);
    setResizable (true, false);

    setVisible (true);
    setAlwaysOnTop (true);
    // The content has already sized the window, so this adds a margin of 20 to that size.
    centreWithSize (getWidth() + 20, getHeight() + 20);

    setTitleBarHeight (titleBarHeight);
    setTitleBarButtonsRequired (juce::DocumentWindow::closeButton, false);
    sendLookAndFeelChange();

    setColour (juce::ResizableWindow::backgroundColourId, findColour (Palette::background));
    setColour (juce::DocumentWindow::textColourId, findColour (Palette::accent));
}

PluginListWindow::~PluginListWindow()
{
    // The list component refers to objects inside shared, so it must go before shared is released.
    clearContentComponent();
    openWindows.removeFirstMatchingValue (this);
    shared.reset();
}

juce::PluginListComponent& PluginListWindow::getListComponent() const
{
    return *static_cast<juce::PluginListComponent*> (getContentComponent());
}

void PluginListWindow::closeButtonPressed()
{
    // The window deletes itself, so it must have been created with new.
    delete this;
}
