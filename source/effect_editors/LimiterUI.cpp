/*
 * Arranges twelve stage knobs in a grid over the right part of a live graph, with a titled, tinted
 * panel behind each row. The editor and the nested grid each build a slider set from the same
 * processor, but only the grid's set is given positions here. Stage colours and titles share the
 * order of LimiterGraph::stageColours.
 */
#include "effect_editors/LimiterUI.h"

#include "effects/LimiterProcessor.h"
#include "gui_kit/PanelDrawing.h"
#include "gui_kit/StyleSheet.h"

namespace
{
// Sliders 1 to 12 run four to a stage, so (i - 1) / 4 picks the colour: slider 5 gives 1, the
// second stage.
void colourByStage (EditorSliders& sliders)
{
    for (int i = 1; i <= 12; ++i)
        if (auto* s = sliders[i])
            s->setColour (Palette::control, juce::Colour (LimiterGraph::stageColours[(i - 1) / 4]));
}
} // namespace

LimiterUI::LimiterControls::LimiterControls (LimiterProcessor& p)
    : sliders (*this, p)
{
    colourByStage (sliders);
}

void LimiterUI::LimiterControls::resized()
{
    const auto w = getWidth(), h = getHeight();

    for (auto* s : sliders)
        s->setBounds ({});

    // Slider 7 (i = 6) lands in column 2 of row 1, at x = w / 2 + 10 and y = h / 3 + 25, which
    // clears the row's title.
    for (int i = 0; i < 12; ++i)
    {
        sliders.place (i + 1, { (i % 4) * w / 4 + 10, (i / 4) * h / 3 + 25, 40, 50 });

        if (auto* s = sliders[i + 1])
            s->forceKnob = true;
    }
}

void LimiterUI::LimiterControls::paint (juce::Graphics& g)
{
    updateShiftedColours();
    const auto w = getWidth(), h = getHeight();
    const char* titles[] = { "Compress", "Expand", "Gate" };

    for (int k = 0; k < 3; ++k)
    {
        g.setColour (juce::Colours::white);
        g.drawText (titles[k], juce::Rectangle<int> (6, k * h / 3 + 6, w - 12, h / 3 - 12), juce::Justification::topLeft, true);
        drawRoundedPanel (g, juce::Rectangle<int> (0, k * h / 3, w, h / 3).toFloat(),
                          juce::Colour (LimiterGraph::stageColours[k]).withAlpha ((juce::uint8) 76));
    }
}

LimiterUI::LimiterUI (LimiterProcessor& p)
    : processor (&p), sliders (*this, p), graph (p), controls (p)
{
    colourByStage (sliders);
    graph.setName ("graph");
    controls.setName ("controls");
    addAndMakeVisible (graph);
    addAndMakeVisible (controls);
    setSize (650, 350);
}

void LimiterUI::resized()
{
    const auto w = getWidth(), h = getHeight();
    controls.setBounds (2 * w / 3, 10, w / 3 - 10, h - 10);
    // The graph's area runs under the knob grid, so it has to stay behind it in the child order.
    graph.toBack();
    graph.setBounds (20, 10, w - 30, h - 20);
}
