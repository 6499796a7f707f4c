/*
 * Connects an AutoFilterProcessor to a filter chart, an LFO graph and a set of sliders, and
 * arranges them in one of two layouts. Changes announced by the processor arrive in
 * changeListenerCallback(), which refreshes names and selectors through updateSliders(). The
 * hidden typeSelector runs both ways: it mirrors the processor's filter type, and a pick in it is
 * written back. The chart and graph must exist before setSize() and updateSliders(), which use
 * them.
 */
#include "effect_editors/AutoFilterUI.h"

#include "effects/AutoFilterProcessor.h"
#include "gui_kit/controls/IconLookup.h"

namespace
{
using P = AutoFilterProcessor;
}

AutoFilterUI::AutoFilterUI (AutoFilterProcessor& p)
    : processor (&p), sliders (*this, p)
{
    setName ("tt filter control");

    chart = std::make_unique<BrickWallChart> (p);
    chart->setName ("chart");
    addAndMakeVisible (*chart);
    chart->enableTypeSelector();

    // The picker of the chart's own icons, kept in step with the processor's type; not shown.
    for (int k = 76; k <= 82; ++k)
        if (auto* icon = findStyleSheetIcon (*this, k))
            typeSelector.addIcon (*icon);
    typeSelector.addChangeListener (this);
    typeSelector.setVisible (false);

    lfoGraph = std::make_unique<WaveGeneratorGraph> (&p.lfo.generator);
    lfoGraph->setName ("graph");
    lfoGraph->setParameters (p.lfo.getParam (WaveGenProcessor::freqParam), p.lfo.getParam (WaveGenProcessor::ampParam));
    addAndMakeVisible (*lfoGraph);
    lfoGraph->showSelector();

    processor->addChangeListener (this);
    // This first layout is the wide one, since compactLayout is still false; a later resized()
    // takes up a change to the flag.
    setSize (500, 312);
    updateSliders();
}

AutoFilterUI::~AutoFilterUI()
{
    // Both broadcasters are detached first, so neither can call back once the chart and graph are
    // gone.
    typeSelector.removeChangeListener (this);
    processor->removeChangeListener (this);
    lfoGraph.reset();
    chart.reset();
}

void AutoFilterUI::updateSliders()
{
    // Every slider gets its parameter's name again on each refresh, so the short compact names
    // have to be put back afterwards.
    for (auto* s : sliders)
        s->setDisplayName (s->getParam()->getName (10));

    if (compactLayout)
    {
        sliders.rename (P::lfoFreqIndex, "Freq");
        sliders.rename (P::lfoAmpIndex, "%");
    }

    const auto wave = processor->lfo.generator.getWaveType();

    // A negative wave or picker index has no entry to select, so the selector keeps its present
    // choice.
    if (wave >= 0)
        lfoGraph->getWaveSelector().setSelectedIndex (wave);

    const auto index = BrickWallChart::pickerIndexForType (processor->getFilterType());

    if (index >= 0)
        typeSelector.setSelectedIndex (index);
}

void AutoFilterUI::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &typeSelector)
    {
        const auto type = BrickWallChart::typeForPickerIndex (typeSelector.getSelectedIndex());

        // A selection that merely mirrors the processor already matches its type. Not setting it
        // again keeps the two from answering each other in a loop.
        if (type != processor->getFilterType())
            processor->setFilterType (type);

        updateSliders();
        chart->repaint();
    }
    else if (source == processor)
    {
        updateSliders();
    }
}

void AutoFilterUI::resized()
{
    const auto w = getWidth(), h = getHeight();

    // Without this, a slider placed by the wide layout, such as phase or mix, would keep its old
    // bounds after a switch to the compact one.
    for (auto* s : sliders)   // what a layout leaves out is not seen
        s->setBounds ({});

    if (compactLayout)
    {
        const auto c = w - 13;
        chart->setBounds (13, 0, c, (int) (0.75 * h - 14));
        const auto freq = sliders.place (P::freqIndex, { chart->getX(), chart->getBottom(), chart->getWidth(), 13 });
        sliders.place (P::resIndex, { chart->getX() - 13, chart->getY(), 13, chart->getHeight() });

        // An empty result from place() still reserves the 13-pixel strip, so the graph does not
        // move. At h = 312 the chart ends at 220, the graph runs from 234 to 299, and the last 13
        // pixels hold the LFO sliders.
        const auto g = (freq.isEmpty() ? chart->getBottom() + 13 : freq.getBottom()) + 1;
        lfoGraph->setBounds (13, g, c, h - g - 13);
        const auto half = lfoGraph->getWidth() / 2;
        sliders.place (P::lfoAmpIndex, { lfoGraph->getX() - 13, lfoGraph->getY(), 13, lfoGraph->getHeight() });
        sliders.place (P::lfoFreqIndex, { lfoGraph->getX(), lfoGraph->getBottom(), half, 13 });
        sliders.place (P::lfoWarpIndex, { lfoGraph->getX() + half, lfoGraph->getBottom(), half, 13 });
        sliders.rename (P::lfoFreqIndex, "Freq");
        sliders.rename (P::lfoAmpIndex, "%");
        return;
    }

    const auto c2 = 2 * w / 3;
    chart->setBounds (15, 0, c2 - 20, h - 15);
    sliders.place (P::resIndex, { chart->getX() - 15, chart->getY(), 15, chart->getHeight() });
    sliders.place (P::freqIndex, { chart->getX(), chart->getBottom(), chart->getWidth(), 15 });

    // Leaves a 4-pixel gap plus 15 for the upright slider left of the graph. At w = 500 the chart
    // spans 15 to 328 and the graph starts at 347, 153 pixels wide.
    const auto c = chart->getRight() + 4 + 15;
    lfoGraph->setBounds (c, 0, w - c, h / 3);
    const auto& graph = *lfoGraph;
    sliders.place (P::lfoAmpIndex, { c - 15, graph.getY(), 15, graph.getHeight() });
    sliders.place (P::lfoFreqIndex, { graph.getX(), graph.getBottom(), graph.getWidth(), 15 });
    sliders.place (P::lfoWarpIndex, { graph.getX(), graph.getBottom() + 15, graph.getWidth() / 2, 15 });
    sliders.place (P::lfoPhaseIndex, { graph.getX() + graph.getWidth() / 2, graph.getBottom() + 15, graph.getWidth() / 2, 15 });
    sliders.place (P::mixIndex, { graph.getX() - 15, chart->getBottom(), graph.getWidth() + 15, 15 });
}
