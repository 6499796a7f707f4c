/*
 * Lays out the reverb's sliders around an embedded filter editor that the registry makes for the
 * processor's filter stage, with the constructor building the children and resized() placing them.
 */
#include "effect_editors/Reverb_Editor.h"

#include "gui_kit/EffectEditorRegistry.h"
#include "effect_editors/AutoFilterUI.h"
#include "effects/ReverbProcessor.h"

Reverb_Editor::Reverb_Editor (ReverbProcessor& p)
    : processor (&p), sliders (*this, p, p.getNumParams() - 1)
{
    for (auto* s : sliders)
    {
        const auto name = s->getParam()->getName (10);
        s->setName (name);

        if (name.isNotEmpty())
            s->updateNameLabel();
    }

    filterEditor.reset (EffectEditorRegistry::make (p.filter));

    if (auto* filterUI = dynamic_cast<AutoFilterUI*> (filterEditor.get()))
        filterUI->compactLayout = true;

    if (filterEditor != nullptr)
        addAndMakeVisible (*filterEditor);

    // Comes last because setSize() calls resized() at once, which places the filter editor made
    // above.
    setSize (400, 200);
}

Reverb_Editor::~Reverb_Editor()
{
    filterEditor.reset();
}

void Reverb_Editor::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto s = h / 2;
    using P = ReverbProcessor;

    sliders.place (P::sizeIndex, { 0, 0, s, s });
    sliders.place (P::widthIndex, { 0, s, s, s });
    sliders.place (P::dampingIndex, { s, 0, s, s });
    sliders.place (P::preDelayIndex, { s, s, s, s });

    // At 400 x 200, s is 100, so the filter takes x 204 to 372 and the mix slider 376 to 396.
    const juce::Rectangle<int> filterArea (2 * s + 4, 0, w - (2 * s + 4) - 28, h);

    if (filterEditor != nullptr)
        filterEditor->setBounds (filterArea);

    sliders.place (P::mixIndex, { filterArea.getRight() + 4, 0, 20, h });
}
