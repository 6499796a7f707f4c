/*
 * Keeps a band list, a response graph and three knobs on the same band. A change message from the
 * list or the graph arrives in changeListenerCallback(), which updates the other one and then
 * points the knobs at the new band through showBand(). Messages from the processor only cause a
 * repaint.
 */
#include "effect_editors/ParaEQControls.h"

#include "effects/ParametricEQProcessor.h"

namespace
{
/** The band parameters behind the knobs: frequency, gain, width. */
constexpr int knobParams[ParaEQControls::numKnobs] = { DynFilterProcessor::freqIndex, DynFilterProcessor::gainIndex,
                                                       DynFilterProcessor::resIndex };
} // namespace

ParaEQControls::ParaEQControls (ParametricEQProcessor& p)
    : processor (&p), graph (p)
{
    setName ("tt filter control");
    processor->addChangeListener (this);

    // The knobs start on band 0, matching the initial value of knobBand, which showBand() relies
    // on to skip needless work.
    for (int i = 0; i < numKnobs; ++i)
    {
        auto* s = sliders.add (new QM_Slider (p.getBand (0).getParam (knobParams[i])));
        s->style = 7;
        s->setComponentID ("knob" + juce::String (i));
        addAndMakeVisible (s);
    }

    for (auto* item : { "1", "2", "3", "4" })
        bandSelector.addItem (item);

    bandSelector.addChangeListener (this);
    graph.addChangeListener (this);
    graph.setName ("graph");
    bandSelector.setName ("bands");
    addAndMakeVisible (graph);
    addAndMakeVisible (bandSelector);

    setSize (300, 200);
    resized();
}

ParaEQControls::~ParaEQControls()
{
    // The processor is not owned here, so it must drop its pointer to this listener before the
    // editor goes.
    processor->removeChangeListener (this);
    graph.removeChangeListener (this);
    bandSelector.removeChangeListener (this);
    sliders.clear();
}

void ParaEQControls::showBand (int index)
{
    // An index of -1 stops here, so the knobs stay on their last band when nothing is selected.
    if (index < 0 || index >= ParametricEQProcessor::numBands || index == knobBand)
        return;

    knobBand = index;

    // The same three sliders are pointed at the new band's parameters, so no component is
    // recreated.
    for (int i = 0; i < numKnobs; ++i)
        sliders[i]->setParam (processor->getBand (index).getParam (knobParams[i]));
}

void ParaEQControls::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &bandSelector)
    {
        const auto index = bandSelector.getSelectedIndex();

        if (index < 0)
            return;

        graph.selectBand (index);
        showBand (index);
    }
    else if (source == &graph)
    {
        // The graph's index may be -1, which is passed to the list as it is and then ignored by
        // showBand().
        bandSelector.selectedIndex = graph.getSelectedIndex();
        bandSelector.repaint();
        showBand (bandSelector.selectedIndex);
    }

    repaint();
}

void ParaEQControls::resized()
{
    const auto w = getWidth(), h = getHeight();
    bandSelector.setBounds (0, 10, 25, h - 20);

    // At a height of 200 the rows start at y = 20, 78 and 136, and each knob is 51 high.
    for (int i = 0; i < numKnobs; ++i)
        sliders[i]->setBounds (35, i * ((h - 25) / 3) + 20, 35, h / 3 - 15);

    graph.setBounds (100, 10, w - 100, h - 15);
}

void ParaEQControls::paint (juce::Graphics& g)
{
    updateShiftedColours();
    g.fillAll (findColour (Palette::background));
}
