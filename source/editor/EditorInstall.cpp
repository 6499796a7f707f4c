/*
 * Registers two makers in static hooks: one wraps a processor's own editor in an AP_Editor frame,
 * the other builds an automation editor for a window of its own. Nothing is built here, since each
 * lambda runs only when its hook is called with a processor.
 */
#include "editor/EditorInstall.h"

#include "gui_kit/EffectEditorRegistry.h"
#include "core/processor/InternalPlugin.h"
#include "editor/AP_Editor.h"
#include "editor/AutomationControl.h"
#include "editor/FramePanels.h"
#include "editor/TopBarExtras.h"

void installEditorFrame()
{
    InternalPlugin::editorFrameMaker.install ([] (InternalPlugin& processor) -> juce::AudioProcessorEditor*
    {
        auto* inner = EffectEditorRegistry::make (processor);
        auto* editor = new AP_Editor (inner, processor);

        // The cast gives null when the inner editor offers no extras, and then nothing is added to
        // the top bar.
        if (auto* extras = dynamic_cast<TopBarExtras*> (inner))
            for (auto* c : extras->getTopBarComponents())
                editor->getLayout().addToTopBar (c);

        return editor;
    });

    // The frame's "Automation" window: the editor in a window of its own draws no panel.
    FramePanels::automationWindow.install ([] (InternalPlugin& processor) -> juce::Component*
    {
        auto* editor = new AutomationControl();
        editor->drawsPanel = false;
        editor->setProcessor (&processor);
        return editor;
    });
}
