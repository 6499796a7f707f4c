#pragma once

/** Installs what the layers below reach of the rack's windows: closing the windows of hosted
    editors (slots and the processor base) and opening the plug-in list ("Manage Plugins").
    Called once by installUpperLayers. */
void installRackViews();
