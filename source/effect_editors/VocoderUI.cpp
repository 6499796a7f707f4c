/*
 * Shows one knob, slider 1, at a fixed place and listens to the processor's change messages until
 * it is destroyed.
 */
#include "effect_editors/VocoderUI.h"

#include "effects/Vocoder.h"

VocoderUI::VocoderUI (Vocoder& p)
    : processor (&p), sliders (*this, p)
{
    processor->addChangeListener (this);
    resized();
    setSize (400, 200);
}

VocoderUI::~VocoderUI()
{
    processor->removeChangeListener (this);
}

void VocoderUI::resized()
{
    sliders.place (1, { 10, 10, 80, 80 });   // "Pitch Shift"
}
