#include "editor/synth/SynthEditorInstall.h"

#include "core/processor/EffectEditorRegistry.h"
#include "editor/synth/FervorSynthUI.h"
#include "synth/FervorSynthAP.h"

void installSynthEditor()
{
    EffectEditorRegistry::add<FervorSynthAP, FervorSynthUI>();
}
