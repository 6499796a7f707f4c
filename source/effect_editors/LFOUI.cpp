/*
 * Puts the generator's graph over an evenly divided row of sliders, one for each entry in the
 * slider array.
 */
#include "effect_editors/LFOUI.h"

#include "synth/lfo/WaveGenProcessor.h"

LFOUI::LFOUI (WaveGenProcessor& p)
    : juce::AudioProcessorEditor (p), processor (&p), sliders (*this, p)
{
    graph = std::make_unique<WaveGeneratorGraph> (&p.generator);
    graph->setName ("graph");
    graph->setParameters (p.getParam (WaveGenProcessor::freqParam), p.getParam (WaveGenProcessor::ampParam));
    addAndMakeVisible (*graph);
    graph->showSelector();

    setSize (300, 200);
}

LFOUI::~LFOUI()
{
    graph.reset();
}

void LFOUI::resized()
{
    const auto w = getWidth(), h = getHeight();
    graph->setBounds (0, 5, w, h / 2);

    const auto n = sliders.size();

    if (n == 0)
        return;

    // A fractional step keeps rounding from adding up: with w = 300 and 7 sliders the last starts
    // at 257, where whole steps of 42 would give 252.
    const auto step = (float) w / (float) n;

    for (int i = 0; i < n; ++i)
        sliders.place (i, { (int) ((float) i * step), h / 2, (int) step, h / 2 });
}
