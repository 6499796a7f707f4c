/*
 * Ties the synth processor type to its editor type in the editor registry.
 */
#include "editor/synth/SynthEditorInstall.h"

#include "gui_kit/EffectEditorRegistry.h"
#include "editor/synth/FervorSynthUI.h"
#include "synth/FervorSynthAP.h"

void installSynthEditor()
{
    EffectEditorRegistry::add<FervorSynthAP, FervorSynthUI>();
}
