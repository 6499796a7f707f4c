#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class InternalPlugin;

/** A processor's CPU load as a horizontal bar with a percentage; repaints every 100 ms. */
class CPU_Monitor : public juce::Component,
                    public juce::Timer
{
public:
    explicit CPU_Monitor (InternalPlugin* processor);
    ~CPU_Monitor() override;

    void paint (juce::Graphics& g) override;
    void timerCallback() override { repaint(); }

    float getSmoothedLoad() const noexcept { return smoothedLoad; }
    /** The percentage text of the current smoothed load. */
    juce::String getLoadText() const;

private:
    InternalPlugin* processor = nullptr;
    float smoothedLoad = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CPU_Monitor)
};
