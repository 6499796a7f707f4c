/*
 * Shows the chorus's LFO graph above four knobs, with delay markers on top. The constructor ties
 * the graph to the LFO's generator and parameters, and paintOverChildren takes the processor's
 * current positions and has markerPositions turn them into pixels.
 */
#include "effect_editors/ChorusUI.h"

#include "effects/ChorusProcessor.h"

ChorusUI::ChorusUI (ChorusProcessor& p)
    : processor (&p), sliders (*this, p)
{
    graph = std::make_unique<WaveGeneratorGraph> (&p.lfo->generator);
    graph->setName ("graph");
    graph->setParameters (p.lfo->getParam (0), p.lfo->getParam (1));
    addAndMakeVisible (*graph);

    // Must come last: it calls resized, which uses the graph.
    setSize (250, 150);
}

ChorusUI::~ChorusUI()
{
    stopTimer();
    graph.reset();
}

void ChorusUI::resized()
{
    const auto w = getWidth(), h = getHeight();
    graph->setBounds (0, 0, w, h / 2);

    const auto q = w / 4, y = h / 2 - 4;

    for (int i = 0; i < 4; ++i)   // "Mix", "Freq", "Delay", "Depth"
        sliders.place (i, { i * q, y, q, y });

    sliders.buildCaptions();
}

std::optional<ChorusUI::Markers> ChorusUI::markerPositions (int w, int writeIndex, int ringLength, float delay, double modulation)
{
    const auto d = (float) writeIndex - delay;

    // True for a negative delay; the second test avoids dividing by zero.
    if (d > (float) writeIndex || ringLength <= 0)
        return std::nullopt;

    const auto m = (float) ((double) d + modulation) - d;
    const auto perSample = (float) w / (float) ringLength;
    // Offsets are magnified 20 times around the middle. With width 250, ring length 5000, delay 50
    // and modulation -10, the markers fall at 125, 115 and 175.
    return Markers { w / 2, (int) (perSample * m * 20.0f + (float) (w / 2)), (int) (perSample * delay * 20.0f + (float) (w / 2)) };
}

void ChorusUI::paintOverChildren (juce::Graphics& g)
{
    const auto at = processor->getPositions();
    const auto markers = markerPositions (getWidth(), at.writeIndex, at.ringLength, at.delay, at.modulation);

    if (! markers)
        return;

    g.setColour (juce::Colour (0xffffffff));
    g.fillRect (markers->centre, 0, 1, 40);
    g.setColour (juce::Colour (0xff9acd32));
    g.fillRect (markers->swing, 0, 1, 40);
    g.setColour (juce::Colour (0xffff0000));
    g.fillRect (markers->delay, 0, 1, 40);
}
