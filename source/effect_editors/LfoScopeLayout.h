#pragma once

#include "effect_editors/EditorSliders.h"

/** The layout the flanger's and the vibrato's editors share (their parameters are 0 "Mix",
    1 "Depth", 2 "Feedback", 3 "Freq", 4 "Warp" or "Skew", 5 "Spread"): a row of two bars along
    the top (4 left, "Mix" right), "Depth" upright beside the LFO graph with "Freq" under it,
    "Spread" upright beside the stereo scope with "Feedback" under it. */
void placeLfoScopeLayout (EditorSliders& sliders, juce::Component& graph, juce::Component& scope, int w, int h);
