/*
 * Ties an LFO graph and the effect's sliders to a tremolo processor and lays them out. The graph
 * has to be created before setSize, because that call runs resized, which dereferences it.
 */
#include "effect_editors/TremoloUI.h"

#include "effects/TremoloProcessor.h"

TremoloUI::TremoloUI (TremoloProcessor& p)
    : processor (&p), sliders (*this, p)
{
    sliders.buildCaptions();

    graph = std::make_unique<WaveGeneratorGraph> (&p.lfo.generator);
    graph->setName ("graph");
    graph->setParameters (p.lfo.getParam (WaveGenProcessor::freqParam), p.lfo.getParam (WaveGenProcessor::ampParam));
    addAndMakeVisible (*graph);

    setTooltip ("Tremolo\nA Tremolo creates a subtle audio doubling effect.  We use stereo spreading and feedback to heighten the effect.");
    setSize (250, 150);
}

TremoloUI::~TremoloUI()
{
    graph.reset();
}

void TremoloUI::resized()
{
    const auto w = getWidth(), h = getHeight();
    using P = TremoloProcessor;

    sliders.place (P::skewIndex, { 20, 0, w / 2 - 25, 20 });
    sliders.place (P::mixIndex, { w / 2 + 25, 0, w / 2 - 25, 20 });
    sliders.place (P::depthIndex, { 0, 25, 20, h - 45 });
    graph->setBounds (20, 25, w - 25, h - 45);
    // At 250 by 150 the graph is 225 by 105 at (20, 25), so this row starts at 130 and ends on the
    // bottom edge.
    sliders.place (P::freqIndex, { graph->getX(), graph->getBottom(), graph->getWidth(), 20 });
}
