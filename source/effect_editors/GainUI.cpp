/*
 * Centres one 60 by 60 slider: at 150 by 150 it starts at (45, 45).
 */
#include "effect_editors/GainUI.h"

#include "effects/GainProcessor.h"

GainUI::GainUI (GainProcessor& p)
    : processor (&p), sliders (*this, p)
{
    setSize (150, 150);
}

void GainUI::resized()
{
    sliders.place (GainProcessor::gainIndex, { getWidth() / 2 - 30, getHeight() / 2 - 30, 60, 60 });
}
