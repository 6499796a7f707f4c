#pragma once

#include "effect_editors/EditorSliders.h"
#include "effect_editors/LimiterGraph.h"

class LimiterProcessor;

/** The limiter's editor: the live display of its three stages, with a grid of the stages'
    threshold, ratio, attack and release knobs over its right third. "Pregain" and "Post Gain"
    have no control here. */
class LimiterUI : public ColorShiftingComponent,
                  public juce::SettableTooltipClient
{
public:
    /** The knob grid: one row per stage in the stage's colour. */
    class LimiterControls : public ColorShiftingComponent
    {
    public:
        explicit LimiterControls (LimiterProcessor& processor);
        void paint (juce::Graphics& g) override;
        void resized() override;

        EditorSliders sliders;
    };

    explicit LimiterUI (LimiterProcessor& processor);

    void paint (juce::Graphics&) override {}
    void resized() override;

    LimiterProcessor* processor;
    EditorSliders sliders;   // one per parameter, never placed
    LimiterGraph graph;
    LimiterControls controls;
};
