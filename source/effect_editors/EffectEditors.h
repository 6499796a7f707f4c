#pragma once

/** Registers the editor component of every built-in processor class with the processor base's
    EffectEditorRegistry. Called once at start-up (installUpperLayers). */
void installEffectEditors();
