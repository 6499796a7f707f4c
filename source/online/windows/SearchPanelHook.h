#pragma once

#include "core/UpperLayerHook.h"

#include <juce_gui_basics/juce_gui_basics.h>

class InternalPlugin;

/** The preset and content search panel is built by the preset browser, above the windows that show
    it (the account window's "LATEST PRESETS" page, the synth editor's browse mode). The browser
    installs its maker once at start-up (installUpperLayers); the maker returns a new panel for the
    processor, owned by the caller. While it is missing, those places stay empty. */
struct SearchPanelHook
{
    static inline UpperLayerHook<juce::Component* (InternalPlugin&)> make;
};
