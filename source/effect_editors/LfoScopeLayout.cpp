/*
 * Places six sliders, a graph and a scope from left to right, each position derived from the one
 * before it.
 */
#include "effect_editors/LfoScopeLayout.h"

void placeLfoScopeLayout (EditorSliders& sliders, juce::Component& graph, juce::Component& scope, int w, int h)
{
    enum { mix = 0, depth, feedback, freq, topLeft, spread };

    sliders.place (topLeft, { 20, 0, w / 2 - 25, 20 });
    sliders.place (mix, { w / 2 + 25, 0, w / 2 - 25, 20 });
    sliders.place (depth, { 0, 25, 20, h - 45 });

    graph.setBounds (20, 25, w / 2 - 25, h - 45);
    sliders.place (freq, { graph.getX(), graph.getBottom(), graph.getWidth(), 20 });

    const auto spreadBounds = sliders.place (spread, { graph.getRight() + 10, 25, 20, h - 45 });
    // Without a spread slider its 10 px gap and 20 px width are still reserved: at w = 400 the
    // scope starts at 225 either way.
    const auto scopeX = spreadBounds.isEmpty() ? graph.getRight() + 30 : spreadBounds.getRight();
    scope.setBounds (scopeX, 25, w - scopeX, h - 45);
    sliders.place (feedback, { scope.getX(), scope.getBottom(), scope.getWidth(), 20 });
}
