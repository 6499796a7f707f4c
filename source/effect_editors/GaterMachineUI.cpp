/*
 * Shows the processor's step sequence over two square sliders, working directly on the sequence
 * the processor owns.
 */
#include "effect_editors/GaterMachineUI.h"

#include "effects/GaterProcessor.h"

GaterMachineUI::GaterMachineUI (GaterProcessor& p)
    : processor (&p), sliders (*this, p), stepView (p.sequence)
{
    setTooltip ("Gater Machine\nA simple Gater effect, used to stutter short portions of the audio");
    stepView.setName ("steps");
    addAndMakeVisible (stepView);
    setSize (250, 200);
}

void GaterMachineUI::resized()
{
    const auto w = getWidth(), h = getHeight();
    stepView.setBounds (0, 0, w, h / 2);
    // The lower half takes the odd pixel: h = 201 gives 100 above and 101 here.
    const auto a = h - h / 2;
    sliders.place (GaterProcessor::attackIndex, { 0, h / 2 + 5, a, a });
    sliders.place (GaterProcessor::releaseIndex, { a, h / 2 + 5, a, a });
}
