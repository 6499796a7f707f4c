#pragma once

#include "effect_editors/EditorSliders.h"

class GainProcessor;

/** The gain stage's editor: one "Gain" knob in the middle. */
class GainUI : public ColorShiftingComponent
{
public:
    explicit GainUI (GainProcessor& processor);

    void resized() override;

    GainProcessor* processor;
    EditorSliders sliders;
};
