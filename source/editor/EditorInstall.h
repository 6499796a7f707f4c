#pragma once

/** Installs the editor frame (AP_Editor) as every processor's editor, the frame's automation
    window, and what happens to a processor's settings panels and automation editors when it
    goes. Called once at start-up (installUpperLayers). */
void installEditorFrame();
