// The processor factory of every deliverable: the wrapper records which format it serves, then
// calls createPluginFilter for its one top-level processor, the synth.

#include "core/factory/UpperLayers.h"
#include "synth/FervorSynthAP.h"

namespace
{
void* buildTopLevelProcessor (void* wrapperType)
{
    installUpperLayers();

    // The wrapper's type reaches a new processor through a value of the building thread.
    juce::AudioProcessor::setTypeOfNextNewPlugin (*static_cast<juce::AudioProcessor::WrapperType*> (wrapperType));
    auto* processor = new FervorSynthAP();
    processor->setUpTopLevel();
    processor->registerParameters();
    return processor;
}
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // Building the processor registers change listeners, the shared object's commands and the
    // look and feel: objects of the message thread. A host may build a plug-in on a thread of its
    // own while the framework's message thread runs elsewhere (the VST3 wrapper on Linux runs one
    // of its own), so the processor is built on the message thread, as in the standalone program.
    auto* messageManager = juce::MessageManager::getInstance();
    auto wrapperType = juce::PluginHostType::getPluginLoadedAs();

    if (! messageManager->isThisTheMessageThread() && ! messageManager->currentThreadHasLockedMessageManager())
        return static_cast<juce::AudioProcessor*> (messageManager->callFunctionOnMessageThread (buildTopLevelProcessor, &wrapperType));

    return static_cast<juce::AudioProcessor*> (buildTopLevelProcessor (&wrapperType));
}
