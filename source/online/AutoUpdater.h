#pragma once

#include <juce_core/juce_core.h>

/** The updater: a framework thread named "AutoUpdater Thread" that the shared data object
    creates at construction and deletes first when it goes. Nothing starts it; the update check
    itself belongs to the online services. */
class AutoUpdater : public juce::Thread
{
public:
    AutoUpdater();
    ~AutoUpdater() override;

    void run() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutoUpdater)
};
