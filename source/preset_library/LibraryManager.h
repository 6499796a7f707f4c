#pragma once

#include <juce_events/juce_events.h>
#include <juce_data_structures/juce_data_structures.h>

/** The process-wide content library: the trees "Samples", "Tracks", "Presets" and "Packs" under
    one lock, broadcasting every change. Created on first use by the shared data object, which
    owns it. Loading, scanning and the thumbnail cache come with the preset library. */
class LibraryManager : public juce::ChangeBroadcaster
{
public:
    LibraryManager();
    ~LibraryManager() override;

    juce::CriticalSection lock;   // guards all four trees
    juce::ValueTree samples { "Samples" };
    juce::ValueTree tracks  { "Tracks" };
    juce::ValueTree presets { "Presets" };
    juce::ValueTree packs   { "Packs" };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LibraryManager)
};
