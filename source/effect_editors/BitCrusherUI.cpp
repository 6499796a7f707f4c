/*
 * Builds the bit crusher's editor: two sliders for bits and rate, a goniometer tied to noise and
 * spread, and the chart and LFO graph of the processor's noise filter. The noise button and its
 * parameter are synchronised in both directions, by buttonClicked() towards the processor and by
 * updateMode() back from it. resized() lays things out from left to right, each part placed from
 * the edges of the one before, and paint() uses those finished positions for the caption beside
 * the button.
 */
#include "effect_editors/BitCrusherUI.h"

#include "effects/BitCrusherProcessor.h"
#include "gui_kit/controls/IconLookup.h"

namespace
{
using P = BitCrusherProcessor;

/** The switch shows the look and feel's noise icon, orange when off and green when on. */
constexpr int noiseIcon = 69;

std::unique_ptr<juce::DrawablePath> switchImage (juce::Component& c, juce::Colour fill)
{
    // Each call gets an image of its own, so the off and on versions can be filled differently. It
    // is null when the icon is not found.
    auto image = copyStyleSheetIcon (c, noiseIcon);

    if (image != nullptr)
    {
        image->setFill (fill);
        image->setStrokeThickness (2.0f);
    }

    return image;
}
} // namespace

BitCrusherUI::BitCrusherUI (BitCrusherProcessor& p)
    : processor (&p), sliders (*this, p), goniometer (p.scopeLeft, p.scopeRight)
{
    sliders.setStyle (7);

    chart = std::make_unique<BrickWallChart> (p.noiseFilter);
    chart->setName ("chart");
    addAndMakeVisible (*chart);
    chart->enableTypeSelector();

    lfoGraph = std::make_unique<WaveGeneratorGraph> (&p.noiseFilter.lfo.generator);
    lfoGraph->setName ("graph");
    lfoGraph->setParameters (p.noiseFilter.lfo.getParam (WaveGenProcessor::freqParam), p.noiseFilter.lfo.getParam (WaveGenProcessor::ampParam));
    addAndMakeVisible (*lfoGraph);
    lfoGraph->showSelector();

    goniometer.setName ("goniometer");
    goniometer.xParam = p.getParam (P::noiseIndex);
    // The vertical axis stays without a parameter when the processor's list is too short to
    // contain spread.
    goniometer.yParam = p.getNumParams() > P::spreadIndex ? p.getParam (P::spreadIndex) : nullptr;
    addAndMakeVisible (goniometer);

    offImage = switchImage (*this, juce::Colour (0xffffa500).withSaturation (0.4f));
    onImage = switchImage (*this, juce::Colour (0xff90ee90));
    noiseButton.setImages (offImage.get(), nullptr, nullptr, nullptr, onImage.get());
    noiseButton.setEdgeIndent (3);
    noiseButton.setColour (juce::DrawableButton::backgroundColourId, juce::Colour (0xff000000));
    noiseButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    noiseButton.setWantsKeyboardFocus (false);
    // The button flips its own state before buttonClicked() runs, so that method can simply read
    // the new state.
    noiseButton.setClickingTogglesState (true);
    noiseButton.addListener (this);
    addAndMakeVisible (noiseButton);

    sliders.rename (P::rateReductionIndex, "Rate Redux");
    sliders.rename (P::filterResIndex, "Res");
    sliders.rename (P::filterFreqIndex, "Freq");
    sliders.rename (P::filterLfoAmpIndex, "%");
    sliders.rename (P::filterLfoFreqIndex, "Freq");
    sliders.rename (P::filterWarpIndex, "Skew");
    sliders.rename (P::filterPhaseIndex, "Phase");

    processor->addChangeListener (this);
    // The LFO graph must exist by now, as updateMode() sets its wave selector; setSize() likewise
    // comes last because resized() positions the chart and graph.
    updateMode();
    setSize (450, 250);
}

BitCrusherUI::~BitCrusherUI()
{
    processor->removeChangeListener (this);
    noiseButton.removeListener (this);
    lfoGraph.reset();
    chart.reset();
}

void BitCrusherUI::updateMode()
{
    const auto wave = processor->noiseFilter.lfo.generator.getWaveType();

    if (wave >= 0)
        lfoGraph->getWaveSelector().setSelectedIndex (wave);

    // Any non-zero value shows as on. Sending no notification matters: otherwise this update would
    // reach buttonClicked() and write the parameter again.
    noiseButton.setToggleState (processor->getParam (P::noiseModeIndex)->getPlainValue() != 0.0f, juce::dontSendNotification);
}

void BitCrusherUI::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == processor)
        updateMode();
}

void BitCrusherUI::buttonClicked (juce::Button* b)
{
    if (b == &noiseButton)
        processor->getParam (P::noiseModeIndex)->setPlainValue (noiseButton.getToggleState() ? 1.0f : 0.0f);
}

void BitCrusherUI::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto q = h / 3;

    const auto bits = sliders.place (P::bitsIndex, { 0, h / 12, q, q });
    sliders.place (P::rateReductionIndex, { 0, h / 12 + h / 2, q, q });

    // A square as tall as the editor less the 15-pixel strip for the noise slider. The sliders
    // follow the axes of the pad: spread upright on its left, noise along the bottom.
    goniometer.setBounds (bits.getRight() + 10, 0, h - 15, h - 15);
    sliders.place (P::spreadIndex, { goniometer.getX() - 15, goniometer.getY(), 15, goniometer.getHeight() });
    sliders.place (P::noiseIndex, { goniometer.getX(), goniometer.getBottom(), goniometer.getWidth(), 15 });

    noiseButton.setBounds (w - 70, 0, 40, 25);

    // The 25 pixels leave room for the upright sliders of the chart and graph, and the 30 taken
    // off the width keep clear of the mix slider at the right edge.
    const auto e = goniometer.getRight() + 25;
    const auto f = w - e - 30;
    chart->setBounds (e, noiseButton.getBottom() + 2, f, h / 2 + 10);
    sliders.place (P::filterResIndex, { chart->getX() - 15, chart->getY(), 15, chart->getHeight() });
    const auto freq = sliders.place (P::filterFreqIndex, { chart->getX(), chart->getBottom(), chart->getWidth(), 15 });
    // If the frequency slider was not placed, its strip is still counted, so the graph below stays
    // where it is.
    const auto freqBottom = freq.isEmpty() ? chart->getBottom() + 15 : freq.getBottom();

    // The 19 pixels are the 4 above the graph and 15 below it for three sliders. At h = 250 the
    // chart ends at 162, the frequency slider at 177, and the graph runs from 181 to 235.
    lfoGraph->setBounds (e, freqBottom + 4, f, h - freqBottom - 19);
    const auto& graph = *lfoGraph;
    const auto t = graph.getWidth() / 3;
    sliders.place (P::filterLfoAmpIndex, { graph.getX() - 15, graph.getY(), 15, graph.getHeight() });
    sliders.place (P::filterLfoFreqIndex, { graph.getX(), graph.getBottom(), t, 15 });
    sliders.place (P::filterWarpIndex, { graph.getX() + t, graph.getBottom(), t, 15 });
    // Multiplying before dividing loses less to rounding: for a width of 67 the offset is 44, and
    // the slider is 22 wide.
    sliders.place (P::filterPhaseIndex, { graph.getX() + 2 * graph.getWidth() / 3, graph.getBottom(), t, 15 });

    sliders.place (P::mixIndex, { w - 20, 0, 20, h - 15 });
}

void BitCrusherUI::paint (juce::Graphics& g)
{
    updateShiftedColours();

    if (getWidth() < 50 || getHeight() < 50)
        return;

    // The caption takes the chart's width less the button's, and is left out below 50 pixels. With
    // a 40-pixel button the chart must be at least 90 wide; a chart of 67 leaves 27, so nothing is
    // drawn.
    const auto d = chart->getWidth() - noiseButton.getWidth();

    if (d < 50)
        return;

    // The box starts at the chart's left edge and ends where the button begins, as the chart and
    // button share their right edge at w - 30.
    const juce::Rectangle<int> box (goniometer.getRight() + 25, noiseButton.getY(), d, noiseButton.getHeight());
    g.setColour (findColour (Palette::panel));
    g.fillRect (box);
    g.setColour (findColour (Palette::text));
    g.drawText ("Noise Mode", box, juce::Justification::centred);
}
