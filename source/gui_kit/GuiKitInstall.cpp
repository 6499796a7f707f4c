#include "gui_kit/GuiKitInstall.h"

#include "core/MySharedData.h"
#include "core/SharedConstants.h"
#include "core/processor/InternalPlugin.h"
#include "core/processor/SwitchIcons.h"
#include "gui_kit/DisplayWindow.h"
#include "gui_kit/SettingsWindow.h"
#include "gui_kit/StyleSheet.h"

void installGuiKit()
{
    // StyleSheets are deleted at framework shutdown, so one that stops being the default stays
    // valid for its users.
    MySharedData::lookAndFeelInstaller.install ([] (bool always)
    {
        if (always || dynamic_cast<StyleSheet*> (&juce::LookAndFeel::getDefaultLookAndFeel()) == nullptr)
            juce::LookAndFeel::setDefaultLookAndFeel (new StyleSheet());
    });

    switchIconSource.install ([] (int iconIndex)
    {
        MySharedData::ensureStyleSheet();

        if (const auto* sheet = StyleSheet::getDefault())
            return sheet->getIcon (iconIndex).getPath();

        return juce::Path();
    });

    switchColourSource.install ([] (int colourId)
    {
        MySharedData::ensureStyleSheet();
        return juce::LookAndFeel::getDefaultLookAndFeel().findColour (colourId).getARGB();
    });

    // The window owns itself: it fades out and deletes itself.
    messageWindowMaker.install ([] (const juce::String& text) { new DisplayWindow (text); });

    // A processor's windows (whatever they show) close with it: those whose owner it is.
    InternalPlugin::settingsWindowCloser.install ([] (InternalPlugin* processor) { SettingsWindow::removeAllFromDesktop (processor); });
}
