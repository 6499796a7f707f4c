#include "editor/EditorInstall.h"

#include "core/processor/InternalPlugin.h"
#include "editor/AP_Editor.h"
#include "editor/AutomationControl.h"
#include "editor/FramePanels.h"

void installEditorFrame()
{
    InternalPlugin::editorFrameMaker.install ([] (InternalPlugin& processor) -> juce::AudioProcessorEditor*
    {
        return new AP_Editor (processor.createEffectEditor(), processor);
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
