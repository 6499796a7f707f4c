#pragma once

#include "effect_editors/EditorSliders.h"
#include "gui_kit/views/BrickWallChart.h"

class DelayProcessor;

/** The delay's editor: for each of the two lines its level, feedback, pan and time over the chart
    of its echo filter, with the filter's sweep, resonance and LFO under it; "Dry" and "Wet"
    upright on the right ("Mix" and the offsets have no control here). */
class DelayUI : public ColorShiftingComponent,
                public juce::Button::Listener,
                public juce::ChangeListener
{
public:
    explicit DelayUI (DelayProcessor& processor);
    ~DelayUI() override;

    void resized() override;
    void buttonClicked (juce::Button*) override {}
    void changeListenerCallback (juce::ChangeBroadcaster*) override { resized(); }

    DelayProcessor* processor;
    EditorSliders sliders;
    juce::OwnedArray<BrickWallChart> charts;
};
