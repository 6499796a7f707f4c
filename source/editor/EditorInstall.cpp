#include "editor/EditorInstall.h"

#include "core/processor/InternalPlugin.h"
#include "editor/AP_Editor.h"
#include "gui_kit/SettingsWindow.h"

void installEditorFrame()
{
    InternalPlugin::editorFrameMaker.install ([] (InternalPlugin& processor) -> juce::AudioProcessorEditor*
    {
        return new AP_Editor (processor.createEffectEditor(), processor);
    });

    InternalPlugin::settingsWindowCloser.install ([] (InternalPlugin* processor)
    {
        SettingsWindow::removeAllFromDesktop (processor);
    });
}
