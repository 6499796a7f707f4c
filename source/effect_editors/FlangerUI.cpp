/*
 * Connects the flanger's LFO and its two scope FIFOs to a graph and a goniometer, and gives each
 * view two parameters to edit. The views refer to objects inside the processor, which therefore
 * has to outlive them.
 */
#include "effect_editors/FlangerUI.h"

#include "effect_editors/LfoScopeLayout.h"
#include "effects/FlangerProcessor.h"

FlangerUI::FlangerUI (FlangerProcessor& p)
    : processor (&p), sliders (*this, p)
{
    sliders.buildCaptions();

    graph = std::make_unique<WaveGeneratorGraph> (&p.lfo.generator);
    graph->setName ("graph");
    graph->setParameters (p.getParam (FlangerProcessor::freqIndex), p.getParam (FlangerProcessor::depthIndex));
    addAndMakeVisible (*graph);

    goniometer = std::make_unique<Goniometer> (p.scopeFifos[0], p.scopeFifos[1]);
    goniometer->setName ("goniometer");
    goniometer->xParam = p.getParam (FlangerProcessor::feedbackIndex);
    goniometer->yParam = p.getParam (FlangerProcessor::spreadIndex);
    addAndMakeVisible (*goniometer);

    setTooltip ("Flanger\nA flanger creates a subtle audio doubling effect.  We use stereo spreading and feedback to heighten the effect.");
    setSize (400, 250);
}

FlangerUI::~FlangerUI()
{
    goniometer.reset();
    graph.reset();
}

void FlangerUI::resized()
{
    // The shared layout addresses sliders by number, so it depends on the order of the flanger's
    // parameters.
    placeLfoScopeLayout (sliders, *graph, *goniometer, getWidth(), getHeight());
}
