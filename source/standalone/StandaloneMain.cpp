// The desktop program's entry: the framework's application glue creates one
// QM_PluginStandaloneApp (the standalone target is built with JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP).

#include "standalone/QM_PluginStandaloneApp.h"

JUCE_CREATE_APPLICATION_DEFINE (QM_PluginStandaloneApp)
