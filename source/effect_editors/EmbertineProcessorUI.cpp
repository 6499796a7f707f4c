/*
 * Places a nested equaliser editor on the left and a 50 pixel column of two switches and two knobs
 * on the right. The equaliser comes from the editor registry, so the registrations must be done
 * before this is constructed, and a null result just leaves its area empty.
 */
#include "effect_editors/EmbertineProcessorUI.h"

#include "effects/EmbertineProcessor.h"
#include "gui_kit/EffectEditorRegistry.h"

namespace
{
using P = EmbertineProcessor;
}

EmbertineProcessorUI::EmbertineProcessorUI (EmbertineProcessor& p)
    : processor (&p),
      sliders (*this, p),
      limitButton (p.getParam (P::useLimiterIndex)),
      filterButton (p.getParam (P::filterMixIndex))
{
    for (auto* s : sliders)
        s->forceKnob = true;

    limitButton.setComponentID ("limit button");
    filterButton.setComponentID ("filter button");
    addAndMakeVisible (limitButton);
    addAndMakeVisible (filterButton);

    equaliser.reset (EffectEditorRegistry::make (p.graphicEq));
    if (equaliser != nullptr)
    {
        equaliser->setName ("equaliser");
        addAndMakeVisible (*equaliser);
    }

    curve = std::make_unique<DynamicsCurveGraph> (p.compressor);
    curve->setName ("curve");
    addChildComponent (*curve);

    setSize (670, 280);
}

EmbertineProcessorUI::~EmbertineProcessorUI()
{
    curve.reset();
    equaliser.reset();
}

void EmbertineProcessorUI::resized()
{
    const auto w = getWidth(), h = getHeight();

    // Sliders exist for every parameter, so all are shrunk to nothing first and the two wanted
    // ones are placed afterwards.
    for (auto* s : sliders)
        s->setBounds ({});

    auto b = w - 58 + 4;

    if (equaliser != nullptr)
    {
        equaliser->setBounds (0, 4, w - 58, h - 4);
        b = equaliser->getRight() + 4;
    }

    limitButton.setBounds (b, 4, 50, 22);
    filterButton.setBounds (b, 26, 50, 22);
    // The knobs share what is left: at 280 high each gets 110, spanning 52 to 162 and 166 to 276.
    const auto g = (float) (h - 60) / 2.0f;
    sliders.place (P::qIndex, { b, 52, 50, (int) g });
    sliders.place (P::mixIndex, { b, (int) (52.0f + g + 4.0f), 50, (int) g });
}
