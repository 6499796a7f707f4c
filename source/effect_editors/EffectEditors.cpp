#include "effect_editors/EffectEditors.h"

#include "core/processor/EffectEditorRegistry.h"
#include "effects/FFTProcessor.h"
#include "gui_kit/views/FFTGraphView.h"

void installEffectEditors()
{
    EffectEditorRegistry::add<FFTProcessor> ([] (FFTProcessor& analyser) -> juce::Component*
    {
        return new FFTGraphView (&analyser);
    });
}
