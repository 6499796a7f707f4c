/*
 * Polls a processor's load on each repaint, smooths it and draws bar, text and frame from the
 * result. The smoothing advances in paint, so it depends on how often the component is painted.
 */
#include "gui_kit/views/CPU_Monitor.h"

#include "core/processor/InternalPlugin.h"
#include "gui_kit/PanelDrawing.h"
#include "gui_kit/StyleSheet.h"
#include "gui_kit/views/MeterMath.h"

#include <cmath>

CPU_Monitor::CPU_Monitor (InternalPlugin* p) : processor (p)
{
    startTimer (100);
}

CPU_Monitor::~CPU_Monitor()
{
    stopTimer();
}

juce::String CPU_Monitor::getLoadText() const
{
    // The cast truncates: 0.479 shows as 47%.
    return juce::String ((int) (smoothedLoad * 100.0f)) + "%";
}

void CPU_Monitor::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    g.fillAll (findColour (10034));

    const auto load = processor != nullptr ? processor->getCpuLoad() : 0.0f;
    // Leaving before the update keeps NaN out of smoothedLoad, where it could persist.
    if (std::isnan (load))
        return;

    smoothedLoad = MeterMath::nextSmoothedLoad (smoothedLoad, load);

    auto bar = juce::Colour (0xff008000);
    // Both loads must exceed one half, so a brief spike stays green. The raw load sets the mix:
    // 0.75 gives half red.
    if (smoothedLoad > 0.5f && load > 0.5f)
        bar = bar.interpolatedWith (juce::Colour (0xffff0000), juce::jmin (1.0f, (load - 0.5f) * 2.0f));
    bar = bar.withAlpha ((juce::uint8) juce::roundToInt (juce::jlimit (0.0f, 1.0f, smoothedLoad) * 255.0f));

    g.setColour (bar);
    g.fillRect (0.0f, 0.0f, (float) w * smoothedLoad, (float) h);

    auto text = bar.withBrightness (1.0f - smoothedLoad);
    if (isLightScheme())
        text = text.withBrightness (juce::jmin (1.0f, text.getBrightness() * 0.3f));
    g.setColour (text);
    g.drawText (getLoadText(), 0, 0, w, h, juce::Justification::centred, true);

    g.setColour (findColour (10020));
    g.drawRect (0, 0, w, h, 1);
}
