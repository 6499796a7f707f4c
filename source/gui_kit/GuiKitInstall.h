#pragma once

/** Installs what the layers below take from the GUI kit: the program's look and feel (a
    StyleSheet) as the default, the switches' icon outlines and the transient message window.
    Called once at start-up (installUpperLayers). */
void installGuiKit();
