/*
 * Connects a vibrato processor to its LFO graph and to a stereo scope that is given the
 * processor's two scope FIFOs, and leaves the placing to a shared layout function. Both views must
 * exist before setSize, since the resized it triggers dereferences them.
 */
#include "effect_editors/VibratoUI.h"

#include "effect_editors/LfoScopeLayout.h"
#include "effects/VibratoProcessor.h"

VibratoUI::VibratoUI (VibratoProcessor& p)
    : processor (&p), sliders (*this, p)
{
    sliders.buildCaptions();

    graph = std::make_unique<WaveGeneratorGraph> (&p.lfo.generator);
    graph->setName ("graph");
    graph->setParameters (p.lfo.getParam (WaveGenProcessor::freqParam), p.lfo.getParam (WaveGenProcessor::ampParam));
    addAndMakeVisible (*graph);

    goniometer = std::make_unique<Goniometer> (p.scopeFifos[0], p.scopeFifos[1]);
    goniometer->setName ("goniometer");
    goniometer->xParam = p.getParam (VibratoProcessor::feedbackIndex);
    goniometer->yParam = p.getParam (VibratoProcessor::spreadIndex);
    addAndMakeVisible (*goniometer);

    setSize (250, 150);
}

VibratoUI::~VibratoUI()
{
    goniometer.reset();
    graph.reset();
}

void VibratoUI::resized()
{
    placeLfoScopeLayout (sliders, *graph, *goniometer, getWidth(), getHeight());
}
