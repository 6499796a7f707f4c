#pragma once

#include "effect_editors/EditorSliders.h"
#include "effect_editors/EnvGraph.h"

class EnvFollowerProcessor;

/** The envelope follower's editor: its envelope graph over a row of every parameter's slider. */
class EnvFollowerUI : public ColorShiftingComponent
{
public:
    explicit EnvFollowerUI (EnvFollowerProcessor& processor);
    ~EnvFollowerUI() override;

    void paint (juce::Graphics&) override {}
    void resized() override;

    EnvFollowerProcessor* processor;
    EditorSliders sliders;
    std::unique_ptr<EnvGraph> graph;
};
