/*
 * Splits the editor into an envelope graph on top and an even row of sliders below.
 */
#include "effect_editors/EnvFollowerUI.h"

#include "effects/EnvFollowerProcessor.h"

EnvFollowerUI::EnvFollowerUI (EnvFollowerProcessor& p)
    : processor (&p), sliders (*this, p)
{
    sliders.setStyle (7);
    graph = std::make_unique<EnvGraph> (p);
    graph->setName ("graph");
    addAndMakeVisible (*graph);

    setSize (400, 200);
}

EnvFollowerUI::~EnvFollowerUI()
{
    removeChildComponent (graph.get());
    graph.reset();
}

void EnvFollowerUI::resized()
{
    const auto w = getWidth(), h = getHeight();
    graph->setBounds (0, 0, w, h / 2);

    const auto n = sliders.size();

    // Guards the division below against a processor without parameters.
    if (n == 0)
        return;

    // Whole pixels: 400 across 3 sliders gives 133 each, with one pixel left over on the right.
    const auto q = w / n;

    for (int i = 0; i < n; ++i)
    {
        if (auto* s = sliders[i])
            s->setVisible (true);

        sliders.place (i, { i * q, h / 2, q, h / 2 });
    }
}
