#pragma once

/** Installs the editor frame (AP_Editor) as every processor's editor, and the closing of a
    processor's settings panels. Called once at start-up (installUpperLayers). */
void installEditorFrame();
