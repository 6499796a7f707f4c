/*
 * Fills three hooks of InternalPlugin and MySharedData with lambdas, so that those classes can
 * close editor windows and open the plug-in list without knowing the window classes.
 */
#include "fxrack/views/RackViewsInstall.h"

#include "core/MySharedData.h"
#include "core/processor/InternalPlugin.h"
#include "fxrack/views/PluginListWindow.h"
#include "fxrack/views/PluginWindow.h"

void installRackViews()
{
    InternalPlugin::pluginWindowCloser.install ([] (juce::AudioProcessor* processor) { PluginWindow::closeWindowsFor (processor); });
    InternalPlugin::allPluginWindowsCloser.install ([] { PluginWindow::closeAllWindows(); });
    MySharedData::pluginListWindowOpener.install ([] { new PluginListWindow(); });
}
