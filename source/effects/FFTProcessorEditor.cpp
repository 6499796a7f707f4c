// The analyser reaches its view only here, so the processor itself stays free of components.

#include "effects/FFTProcessor.h"

#include "gui_kit/views/FFTGraphView.h"

juce::Component* FFTProcessor::createEffectEditor()
{
    return new FFTGraphView (this);
}
