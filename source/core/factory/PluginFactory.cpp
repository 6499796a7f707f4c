// The processor factory of every deliverable: the wrapper records which format it serves, then
// calls createPluginFilter for its one top-level processor, the synth.

#include "core/factory/UpperLayers.h"
#include "synth/FervorSynthAP.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    installUpperLayers();

    auto* processor = new FervorSynthAP();
    processor->setUpTopLevel();
    processor->registerParameters();
    return processor;
}
