/*
 * Names the updater thread, whose run returns immediately, and stops it on destruction.
 */
#include "online/AutoUpdater.h"

AutoUpdater::AutoUpdater() : juce::Thread ("AutoUpdater Thread") {}

AutoUpdater::~AutoUpdater()
{
    stopThread (3000);
}

void AutoUpdater::run()
{
}
