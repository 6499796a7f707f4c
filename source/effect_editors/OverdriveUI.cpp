/*
 * Combines the effect's own sliders with three sub-views: a scope, an equaliser editor obtained
 * from the registry, and a compressor curve. The constructor makes the views, resized() places
 * them from left to right with each column starting from the previous one's right edge, and
 * paint() puts a title above each view that has an area.
 */
#include "effect_editors/OverdriveUI.h"

#include "effects/OverdriveProcessor.h"
#include "gui_kit/EffectEditorRegistry.h"
#include "gui_kit/PanelDrawing.h"

namespace
{
using P = OverdriveProcessor;
}

OverdriveUI::OverdriveUI (OverdriveProcessor& p)
    : processor (&p), sliders (*this, p), scope (&p)
{
    // resized() also counts five sliders up from fattenIndex, so these parameters have to stay
    // consecutive.
    for (int i = P::fattenIndex; i <= P::distEIndex; ++i)
        if (auto* s = sliders[i])
            s->forceKnob = true;

    scope.setName ("scope");
    addAndMakeVisible (scope);

    curve = std::make_unique<DynamicsCurveGraph> (p.compressor);
    curve->setName ("curve");
    addAndMakeVisible (*curve);

    // The result is owned here and may be null; layout, titles and destruction all allow for that.
    equaliser.reset (EffectEditorRegistry::make (p.eq));
    if (equaliser != nullptr)
    {
        equaliser->setName ("equaliser");
        addAndMakeVisible (*equaliser);
    }

    // The size is set last because it triggers resized(), which uses curve unchecked.
    setSize (700, 220);
}

OverdriveUI::~OverdriveUI()
{
    equaliser.reset();
    curve.reset();
}

void OverdriveUI::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto fw = (float) w, fh = (float) h;

    // Emptying all bounds first keeps any slider that is not placed below out of sight.
    for (auto* s : sliders)
        s->setBounds ({});

    sliders.place (P::preGainIndex, { 0, 0, 20, h });

    const auto a = 24;
    scope.setBounds (a, 12, (int) (0.4f * fw), (int) (0.6f * fh - 12.0f));
    // At 700 x 220 f is about 53.8, so the knobs start some 64.6 pixels apart, and y0 is 136, just
    // below the scope's bottom at 132.
    const auto f = 0.4f * fw / 5.2f, y0 = 0.6f * fh + 4.0f;

    for (int k = 0; k < 5; ++k)
        sliders.place (P::fattenIndex + k, { (int) ((float) a + (float) k * 1.2f * f), (int) y0, (int) f, (int) (fh - y0) });

    const juce::Rectangle<int> eqArea (scope.getRight() + 4, 12, (int) (0.2f * fw), h - 17);
    if (equaliser != nullptr)
        equaliser->setBounds (eqArea);

    // At a width of 700 the equaliser spans 308 to 448, so the curve starts at 472 and is 188
    // wide, leaving 40 pixels on the right for the two upright bars.
    const auto m = eqArea.getRight() + 24;
    curve->setBounds (m, 12, w - m - 40, h - 32);
    sliders.place (P::thresholdIndex, { curve->getX() - 17, curve->getY(), 15, curve->getHeight() });
    const auto ratio = sliders.place (P::ratioIndex, { curve->getX(), curve->getBottom(), curve->getWidth(), 15 });
    const auto x1 = ratio.getRight() + 5;
    sliders.place (P::gainIndex, { x1, curve->getY(), 15, curve->getHeight() });
    sliders.place (P::mixIndex, { x1 + 17, curve->getY(), 15, curve->getHeight() });
}

void OverdriveUI::paint (juce::Graphics& g)
{
    updateShiftedColours();
    // The title strip is 10 pixels high and ends at the view's top edge, which fits because the
    // views start at y = 12.
    const auto over = [&] (const juce::String& title, const juce::Component* c)
    {
        if (c != nullptr && ! c->getBounds().isEmpty())
            drawTitleBox (g, *this, title, juce::Rectangle<int> (c->getX(), c->getY() - 10, c->getWidth(), 10).toFloat());
    };

    over ("Distortion", &scope);
    over ("Equalizer", equaliser.get());
    over ("Compressor", curve.get());
}
