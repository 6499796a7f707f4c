/*
 * Assembles the editor of a follower-driven filter from graphs that work directly on the
 * processor's follower, filter and LFO, plus sliders for its parameters. The constructor builds
 * each graph before it sets the size, since that runs the layout, which uses them without null
 * checks. resized() then works roughly from left to right, most blocks taking their position from
 * the edges of those placed before.
 */
#include "effect_editors/SkewboxUI.h"

#include "effects/SkewboxProcessor.h"

namespace
{
using P = SkewboxProcessor;
}

SkewboxUI::SkewboxUI (SkewboxProcessor& p)
    : processor (&p),
      envGraph (p.follower, p.getParam (P::thresholdIndex)),
      modeButton (p.getParam (P::modeIndex)),
      sliders (*this, p)
{
    chart = std::make_unique<BrickWallChart> (p.autoFilter);
    chart->setName ("chart");
    addAndMakeVisible (*chart);
    chart->enableTypeSelector();

    envGraph.setName ("envelope");
    modeButton.setName ("mode");
    addAndMakeVisible (envGraph);
    addAndMakeVisible (modeButton);
    modeButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff008000));
    modeButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff0000ff));
    modeButton.setTooltip ("Mode\nCause the envelope to track constantly, or trigger full ADSR on crossing threshold");

    adsrGraph = std::make_unique<ADSR_GenGraph> (&p.follower.followerEnvelope);
    adsrGraph->setName ("adsr");
    addAndMakeVisible (*adsrGraph);

    lfoGraph = std::make_unique<WaveGeneratorGraph> (&p.autoFilter.lfo.generator);
    lfoGraph->setName ("graph");
    lfoGraph->setParameters (p.autoFilter.lfo.getParam (WaveGenProcessor::freqParam), p.autoFilter.lfo.getParam (WaveGenProcessor::ampParam));
    addAndMakeVisible (*lfoGraph);
    lfoGraph->showSelector();

    // This loop and the layout both count on the modulation amounts being consecutive parameters;
    // resized() places five from mixModIndex.
    for (int i = P::mixModIndex; i <= P::lfoAmpModIndex; ++i)
        if (auto* s = sliders[i])
            s->forceKnob = true;

    sliders.rename (P::attackIndex, "A");
    sliders.rename (P::decayIndex, "D");
    sliders.rename (P::sustainIndex, "S");
    sliders.rename (P::releaseIndex, "R");

    modeButton.refresh();
    setSize (400, 250);
}

SkewboxUI::~SkewboxUI()
{
    lfoGraph.reset();
    chart.reset();
    adsrGraph.reset();
}

void SkewboxUI::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto third = 2 * h / 3;

    envGraph.setBounds (15, 0, w / 3, third);
    sliders.place (P::thresholdIndex, { 0, envGraph.getY(), 15, envGraph.getHeight() });

    // At 400 x 250 the envelope graph ends at x 148, so the knobs start at 152, each 66 wide and
    // 50 high.
    const auto knobX = envGraph.getRight() + 4, knobW = w / 6, d = h / 5;

    for (int k = 0; k < 5; ++k)   // "Mix Mod" .. "LFO Amp Mod"
        sliders.place (P::mixModIndex + k, { knobX, k * d, knobW, d });

    modeButton.setBounds (0, envGraph.getBottom() + 4, envGraph.getWidth() + 15, 15);
    // The height leaves 15 pixels for the slider row: at 250 high the graph runs from 185 to 235
    // and the row fills the rest.
    adsrGraph->setBounds (0, modeButton.getBottom(), envGraph.getRight(), h - 15 - modeButton.getBottom());

    const auto quarter = adsrGraph->getWidth() / 4;

    for (int k = 0; k < 4; ++k)   // "A", "D", "S", "R"
        sliders.place (P::attackIndex + k, { k * quarter, adsrGraph->getBottom(), quarter, 15 });

    const auto t = knobX + knobW + 4;
    const auto res = sliders.place (P::resIndex, { t, 0, 15, third - 15 });
    // An empty rectangle means nothing was placed; the chart's left edge then comes from the 15
    // pixels reserved for the slider and does not move.
    const auto b = res.isEmpty() ? t + 15 : res.getRight();
    chart->setBounds (b, 0, w - b - 19, third - 15);
    const auto base = sliders.place (P::baseIndex, { chart->getX(), chart->getBottom(), chart->getWidth(), 15 });

    const auto e = (base.isEmpty() ? chart->getBottom() + 15 : base.getBottom()) + 4;
    // The 30 is two slider rows of 15 below the graph, frequency first, then skew and phase side
    // by side.
    lfoGraph->setBounds (b, e, chart->getWidth(), h - e - 30);
    const auto& graph = *lfoGraph;
    sliders.place (P::lfoFreqIndex, { graph.getX(), graph.getBottom(), graph.getWidth(), 15 });
    sliders.place (P::lfoAmpIndex, { graph.getX() - 15, graph.getY(), 15, graph.getHeight() });
    sliders.place (P::skewIndex, { graph.getX(), graph.getBottom() + 15, graph.getWidth() / 2, 15 });
    sliders.place (P::phaseIndex, { graph.getX() + graph.getWidth() / 2, graph.getBottom() + 15, graph.getWidth() / 2, 15 });

    sliders.place (P::mixIndex, { w - 15, 0, 15, h });
}
