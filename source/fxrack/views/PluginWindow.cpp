/*
 * Opens, finds and closes the editor windows of processors through one static list of raw
 * pointers. getWindowFor is the one place that creates a window and adds it; the destructor takes
 * it out again, whether the close button or one of the closing functions deletes it. The processor
 * must still be alive at that point, because the destructor calls it.
 */
#include "fxrack/views/PluginWindow.h"

juce::Array<PluginWindow*> PluginWindow::activeWindows;

PluginWindow& PluginWindow::getWindowFor (juce::AudioProcessor& processor)
{
    for (int i = activeWindows.size(); --i >= 0;)
    {
        if (auto* window = activeWindows.getUnchecked (i); window->owner == &processor)
        {
            window->toFront (true);
            return *window;
        }
    }

    juce::AudioProcessorEditor* editor = processor.hasEditor() ? processor.createEditorIfNeeded() : nullptr;

    if (editor == nullptr)
        editor = new juce::GenericAudioProcessorEditor (processor);

    // The window's constructor takes its title from the editor's name, so the name has to be set
    // first.
    editor->setName (processor.getName());

    auto* window = new PluginWindow (editor, processor);
    activeWindows.add (window);
    return *window;
}

void PluginWindow::closeWindowsFor (juce::AudioProcessor* processor)
{
    // Each window leaves the list in its destructor; the downward scan stays valid.
    for (int i = activeWindows.size(); --i >= 0;)
        if (i < activeWindows.size() && activeWindows.getUnchecked (i)->owner == processor)
            delete activeWindows.getUnchecked (i);
}

void PluginWindow::closeAllWindows()
{
    for (int i = activeWindows.size(); --i >= 0;)
        if (i < activeWindows.size())
            delete activeWindows.getUnchecked (i);
}

//==============================================================================
PluginWindow::PluginWindow (juce::AudioProcessorEditor* editor, juce::AudioProcessor& processor)
    : juce::DocumentWindow (editor->getName(), juce::Colours::black,
                            juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, true),
      owner (&processor)
{
    setTitleBarHeight (titleBarHeight);
    setContentOwned (editor, true);   // the window follows the editor's size from now on
    setVisible (true);
    setAlwaysOnTop (true);
    setBroughtToFrontOnMouseClick (true);
    toFront (true);
}

PluginWindow::~PluginWindow()
{
    // The processor has to hear of the editor's end while both still exist; clearContentComponent
    // below then deletes the editor, which the window owns.
    if (auto* editor = dynamic_cast<juce::AudioProcessorEditor*> (getContentComponent()))
        owner->editorBeingDeleted (editor);

    activeWindows.removeFirstMatchingValue (this);
    clearContentComponent();
}

void PluginWindow::closeButtonPressed()
{
    delete this;
}
