/*
 * Creates, places and removes an editor's sliders, which the array owns while the editor component
 * is their parent. Index i in the array is the slider's position in order of adding, so callers
 * add in parameter order.
 */
#include "effect_editors/EditorSliders.h"

#include "params/ObjectWithParamArray.h"

EditorSliders::EditorSliders (juce::Component& o, ObjectWithParamArray& params, int count)
    : owner (o)
{
    const auto n = count < 0 ? params.getNumParams() : count;

    for (int i = 0; i < n; ++i)
        add (params, i);
}

EditorSliders::~EditorSliders()
{
    // The owner must still be a live component here; as a member of the editor this object is
    // destroyed before the editor's Component base.
    for (auto* s : sliders)
        owner.removeChildComponent (s);
}

QM_Slider& EditorSliders::add (ObjectWithParamArray& params, int i)
{
    auto* s = sliders.add (new QM_Slider (params.getParam (i)));
    owner.addAndMakeVisible (s);
    return *s;
}

juce::Rectangle<int> EditorSliders::place (int i, juce::Rectangle<int> r)
{
    // OwnedArray returns null for an index out of range, which is what makes a missing slider
    // harmless.
    if (auto* s = sliders[i])
    {
        s->setBounds (r);
        return r;
    }

    return {};
}

juce::Rectangle<int> EditorSliders::bounds (int i) const
{
    auto* s = sliders[i];
    return s != nullptr ? s->getBounds() : juce::Rectangle<int>();
}

void EditorSliders::rename (int i, const juce::String& caption)
{
    if (auto* s = sliders[i])
        s->setDisplayName (caption);
}

void EditorSliders::buildCaptions()
{
    for (auto* s : sliders)
        s->updateNameLabel();
}

void EditorSliders::setStyle (int style)
{
    for (auto* s : sliders)
    {
        s->style = style;
        s->repaint();
    }
}
