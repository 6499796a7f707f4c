#pragma once

/** Gives every processor its preset index and pack node in the content library
    (InternalPlugin::libraryNodes). Called once from installUpperLayers. */
void installPresetLibrary();
