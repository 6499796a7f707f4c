#pragma once

/** Installs, once per process, what the lower layers take from the layers above them: the effects
    rack's chain, the online services' updater, the content library, the GUI kit's look and feel,
    icons and message window, the editor frame and the effect editors. Every deliverable calls it
    before it makes its first processor; so do the test programs. Any thread; later calls wait for
    the first to finish. */
void installUpperLayers();
