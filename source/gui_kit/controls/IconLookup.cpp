/*
 * Resolves an icon index to a drawable held by the active style sheet, and can duplicate it for
 * callers that want to own or restyle one. The copy goes through the lookup, so both give nullptr
 * in the same cases.
 */
#include "gui_kit/controls/IconLookup.h"

#include "gui_kit/StyleSheet.h"

const juce::DrawablePath* findStyleSheetIcon (juce::Component& c, int index)
{
    if (! juce::isPositiveAndBelow (index, StyleSheet::numIcons))
        return nullptr;

    // A component inherits its look and feel from its parents, so the same index can give another
    // drawable after reparenting.
    auto* sheet = dynamic_cast<StyleSheet*> (&c.getLookAndFeel());
    if (sheet == nullptr)
        sheet = StyleSheet::getDefault();
    if (sheet == nullptr)
        return nullptr;

    return &static_cast<const StyleSheet*> (sheet)->getIcon (index);
}

std::unique_ptr<juce::DrawablePath> copyStyleSheetIcon (juce::Component& c, int index)
{
    if (auto* icon = findStyleSheetIcon (c, index))
    {
        // Only path, fills and stroke are carried over; a transform or name on the source is not.
        auto copy = std::make_unique<juce::DrawablePath>();
        copy->setPath (icon->getPath());
        copy->setFill (icon->getFill());
        copy->setStrokeFill (icon->getStrokeFill());
        copy->setStrokeType (icon->getStrokeType());
        return copy;
    }
    return nullptr;
}
