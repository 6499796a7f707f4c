#pragma once

#include "core/UpperLayerHook.h"

#include <juce_gui_basics/juce_gui_basics.h>

class InternalPlugin;
namespace juce { class AudioDeviceManager; }

/** The panels that the editor frame shows or opens but that other parts of the program build:
    the preset drop-down, favourites bar, save form and browser (preset browser and store), the
    account window, the automation editor, the updater window, the standalone program's device
    panel and the preset library's content jobs. Each owner installs its maker once at start-up
    (installUpperLayers). Every maker returns a new component that the caller owns.

    While a maker is missing, the top bar keeps an empty slot of the same size for the preset
    drop-down and the favourites bar, and the buttons and menu items that would open a missing
    panel open nothing. */
struct FramePanels
{
    using ProcessorPanelMaker = juce::Component* (InternalPlugin&);

    static inline UpperLayerHook<ProcessorPanelMaker> presetBox;          // the top bar's preset drop-down
    static inline UpperLayerHook<ProcessorPanelMaker> favouritesBar;      // the ten quick preset slots
    static inline UpperLayerHook<ProcessorPanelMaker> presetSavePanel;    // "Save Preset"
    static inline UpperLayerHook<ProcessorPanelMaker> presetBrowser;      // "<name> Presets"
    static inline UpperLayerHook<ProcessorPanelMaker> accountWindow;      // "My Account"
    static inline UpperLayerHook<ProcessorPanelMaker> automationWindow;   // "Automation"
    static inline UpperLayerHook<juce::Component* ()> updaterWindow;      // "Quillmoor Software Plugins"
    static inline UpperLayerHook<juce::Component* (juce::AudioDeviceManager&)> audioSettings;   // "Audio & Midi"

    /** Starts a content-maintenance job for the processor (mode 0 refresh the current preset,
        1 refresh all presets, 2 download all pack presets, 3 export the current preset, 4 export
        all packs) on a background thread that looks after itself. */
    static inline UpperLayerHook<void (InternalPlugin&, int mode)> contentJob;
};
