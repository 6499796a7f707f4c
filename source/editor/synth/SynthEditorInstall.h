#pragma once

/** Registers the synth's editor (FervorSynthUI) as the component the synth processor offers.
    Called once at start-up (installUpperLayers). */
void installSynthEditor();
