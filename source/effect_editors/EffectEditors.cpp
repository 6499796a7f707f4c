#include "effect_editors/EffectEditors.h"

#include "core/processor/EffectEditorRegistry.h"
#include "effects/FFTProcessor.h"
#include "gui_kit/views/FFTGraphView.h"

void installEffectEditors()
{
    // One line per built-in processor class: add<Processor, Editor>() when the editor's
    // constructor takes the processor, or a maker for anything else.
    EffectEditorRegistry::add<FFTProcessor> ([] (FFTProcessor& analyser) -> juce::Component* { return new FFTGraphView (&analyser); });
}
