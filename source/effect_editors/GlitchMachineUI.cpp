/*
 * Brings the glitch processor, its step sequence and its built-in filter together in one panel.
 * The constructor binds each view to state inside the processor, so the processor has to outlive
 * the editor. resized clears the slider bounds and then places the ones it wants; paint reads
 * those bounds back to put the group titles over the knobs, so the titles follow the layout.
 */
#include "effect_editors/GlitchMachineUI.h"

#include "effects/GlitchProcessor.h"
#include "gui_kit/PanelDrawing.h"

namespace
{
using P = GlitchProcessor;
using F = AutoFilterProcessor;

// The order matters: resized puts the first four in the left group and the last four in the right
// one, and paint takes the groups' outer edges from lengthIndex, panIndex, pitchChanceIndex and
// reverseChanceIndex.
constexpr int knobRow[] = { P::lengthIndex, P::repeatsIndex, P::decayIndex, P::panIndex,
                            P::pitchChanceIndex, P::pitchShiftIndex, P::pitchRampIndex, P::reverseChanceIndex };

// The filter's parameters follow one another in the glitch processor's list from firstFilterIndex,
// so a filter index becomes a slider index by adding that offset.
constexpr int filterSlider (int index) { return P::firstFilterIndex + index; }
} // namespace

// The meter lambdas keep a reference to the processor and read its atomic levels. Relaxed order is
// enough because each level is shown by itself and guards no other data.
GlitchMachineUI::GlitchMachineUI (GlitchProcessor& p)
    : processor (&p),
      sliders (*this, p),
      inputMeter ([&p] { return p.inputLevel[0].load (std::memory_order_relaxed); },
                  [&p] { return p.inputLevel[1].load (std::memory_order_relaxed); }),
      outputMeter ([&p] { return p.outputLevel[0].load (std::memory_order_relaxed); },
                   [&p] { return p.outputLevel[1].load (std::memory_order_relaxed); }),
      inputView (p),
      stepView (p.sequence)
{
    setTooltip ("Glitch Machine\nA simple glitch effect, used to stutter short portions of the audio");

    p.getParam (P::dryIndex)->setDisplayName ("Thru");
    p.getParam (P::wetIndex)->setDisplayName ("Wet");

    // The meters' faders stand for "Dry" and "Wet"; the array's own sliders for them stay hidden.
    inputMeter.setName ("input");
    inputMeter.setGainParam (p.getParam (P::dryIndex), false);
    outputMeter.setName ("output");
    outputMeter.setGainParam (p.getParam (P::wetIndex), false);

    if (auto* s = inputMeter.getGainSlider())
        s->setDisplayName ("Thru");
    if (auto* s = outputMeter.getGainSlider())
        s->setDisplayName ("Glitches");

    addAndMakeVisible (inputMeter);
    addAndMakeVisible (outputMeter);

    inputView.setName ("input view");
    addAndMakeVisible (inputView);
    stepView.setName ("steps");
    addAndMakeVisible (stepView);

    for (auto i : knobRow)
        if (auto* s = sliders[i])
            s->forceKnob = true;


    chart = std::make_unique<BrickWallChart> (p.filter);
    chart->setName ("chart");
    addAndMakeVisible (*chart);
    chart->enableTypeSelector();

    // Graph and parameters both come from the filter's own LFO, so a drag edits the same
    // oscillator that is drawn.
    lfoGraph = std::make_unique<WaveGeneratorGraph> (&p.filter.lfo.generator);
    lfoGraph->setName ("graph");
    lfoGraph->setParameters (p.filter.lfo.getParam (WaveGenProcessor::freqParam), p.filter.lfo.getParam (WaveGenProcessor::ampParam));
    addAndMakeVisible (*lfoGraph);
    lfoGraph->showSelector();

    setSize (720, 300);
}

GlitchMachineUI::~GlitchMachineUI()
{
    lfoGraph.reset();
    chart.reset();
}

void GlitchMachineUI::paint (juce::Graphics& g)
{
    updateShiftedColours();
    const auto first = sliders.bounds (P::lengthIndex), middle = sliders.bounds (P::panIndex);
    const auto second = sliders.bounds (P::pitchChanceIndex), last = sliders.bounds (P::reverseChanceIndex);

    // Empty bounds mean resized placed no knobs, so there is nothing to put a title over.
    if (first.isEmpty() || second.isEmpty())
        return;

    drawTitleBox (g, *this, "Grain", juce::Rectangle<int> (first.getX(), first.getY() - 10, middle.getRight() - first.getX(), 10).toFloat());
    drawTitleBox (g, *this, "Pitch Shift", juce::Rectangle<int> (second.getX(), second.getY() - 10, last.getRight() - second.getX(), 10).toFloat());
}

void GlitchMachineUI::resized()
{
    const auto w = getWidth(), h = getHeight();

    for (auto* s : sliders)   // what the layout leaves out is not seen
        s->setBounds ({});

    // Leaving here keeps all the sliders at empty bounds, the state paint tests for.
    if (w < 50 || h < 50)
        return;

    inputMeter.setBounds (0, 0, 40, (int) (0.67 * h));
    outputMeter.setBounds (w - 40, 0, 40, (int) (0.67 * h));

    const auto d = inputMeter.getWidth() + 4;
    // Two thirds of the width between the meters: w = 720 gives d = 44 and f = 632 * 2 / 3 = 421.
    const auto f = (w - 2 * d) * 2 / 3;
    inputView.setBounds (d, 0, f, h / 6 - 4);
    stepView.setBounds (d, inputView.getBottom() + 4, f, h / 2);

    // The 16 px gap holds the 10 px title boxes. At h = 300 the steps end at 200, the knobs start
    // at 216 and, 84 high, end at 300.
    const auto y = stepView.getBottom() + 16;
    const auto kw = (f - 4) / 8;
    const auto kh = h / 3 - 16;

    for (int k = 0; k < 4; ++k)
    {
        sliders.place (knobRow[k], { d + k * kw, y, kw, kh });
        // The second group sits 4 px further right: with d = 44 and kw = 52 the first ends at 252
        // and this one starts at 256.
        sliders.place (knobRow[4 + k], { d + 4 * kw + 4 + k * kw, y, kw, kh });
    }

    const auto x = stepView.getRight() + 16;
    // The 44 px are the output meter and its 4 px margin: at w = 720, x = 481 and cw = 195, so the
    // chart ends at 676.
    const auto cw = w - x - 44;
    chart->setBounds (x, 0, cw, 2 * h / 3 - 12);
    sliders.place (filterSlider (F::freqIndex), { x, chart->getBottom(), cw, 12 });
    // This upright slider uses 12 of the 16 px left between the steps and the chart.
    sliders.place (filterSlider (F::resIndex), { x - 12, 0, 12, chart->getHeight() });

    const auto top = 2 * h / 3 + 4;
    lfoGraph->setBounds (x, top, cw, h - top - 16);
    const auto half = cw / 2;
    sliders.place (filterSlider (F::lfoFreqIndex), { x, lfoGraph->getBottom(), half, 12 });
    sliders.place (filterSlider (F::lfoWarpIndex), { x + half, lfoGraph->getBottom(), half, 12 });
    sliders.place (filterSlider (F::lfoAmpIndex), { x - 12, top, 12, lfoGraph->getHeight() });

    // Captions of their own (set after placing: a slider builds its caption when laid out).
    sliders.rename (P::pitchChanceIndex, "Chance");
    sliders.rename (P::pitchShiftIndex, "Amount");
    sliders.rename (P::pitchRampIndex, "Ramp");
    sliders.rename (P::reverseChanceIndex, "Reverse");
    sliders.rename (filterSlider (F::freqIndex), "Freq");
    sliders.rename (filterSlider (F::resIndex), "Res");
    sliders.rename (filterSlider (F::lfoFreqIndex), "Freq");
    sliders.rename (filterSlider (F::lfoAmpIndex), "%");
    sliders.rename (filterSlider (F::lfoWarpIndex), "Skew");
}
