/*
 * Puts the processor's editor into the program's main window and takes it down again. The
 * constructor creates the editor first, because the window's first size comes from it, and makes
 * the window visible last; the destructor detaches the editor before deleting it.
 */
#include "standalone/QM_Plugin_Standalone_Window.h"

#include "core/MySharedData.h"
#include "core/processor/InternalPlugin.h"
#include "gui_kit/MetronomeWidget.h"
#include "gui_kit/StyleSheet.h"

namespace
{
constexpr int windowTitleBarHeight = 15;

/** The frame keeps its tempo widget hidden; the standalone program, whose transport runs its
    own clock, shows it. */
void showMetronomes (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        // The parent itself is not tested, only what lies below it, at any depth through the
        // recursion.
        if (dynamic_cast<MetronomeWidget*> (child) != nullptr)
            child->setVisible (true);

        showMetronomes (*child);
    }
}
} // namespace

QM_Plugin_Standalone_Window::QM_Plugin_Standalone_Window (InternalPlugin& processor)
    : juce::DocumentWindow (processor.getName(), juce::Colour (0xff000000), juce::DocumentWindow::allButtons, true),
      shared (getSharedData())
{
    editor.reset (processor.createEditor());

    if (editor != nullptr)
        showMetronomes (*editor);

    setTitleBarHeight (windowTitleBarHeight);
    setResizable (true, false);

    const auto width  = editor != nullptr ? editor->getWidth() : 0;
    const auto height = editor != nullptr ? editor->getHeight() : 0;
    // An editor of 400 by 300 pixels gives 500 by 300 here, until setContentNonOwned fits the
    // window to the editor; with no editor it stays 500 by 200.
    centreWithSize (juce::jmax (width, 500), juce::jmax (height, 200));

    setBackgroundColour (findColour (Palette::background, true));
    setWantsKeyboardFocus (true);

    // The window owns the editor through its member, so the content is not handed over.
    if (editor != nullptr)
    {
        setContentNonOwned (editor.get(), true);
        editor->resized();
    }

    setVisible (true);
}

QM_Plugin_Standalone_Window::~QM_Plugin_Standalone_Window()
{
    // The content pointer does not own the editor, so it has to go before editor.reset() deletes
    // the component.
    clearContentComponent();
    shared.reset();
    editor.reset();
}

void QM_Plugin_Standalone_Window::closeButtonPressed()
{
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}

void QM_Plugin_Standalone_Window::paint (juce::Graphics& g)
{
    g.fillAll (findColour (Palette::background, true));
}
