#pragma once

#include <juce_data_structures/juce_data_structures.h>

class LibraryManager;

/** The "Library Reader" thread: restores "Samples", "Tracks", "Presets" and "Packs" from their
    files at start, in that order. Each file is read and checked without the library lock, then
    merged into the live tree of its name under the lock (listeners attached to the live tree stay
    attached). An unreadable file is moved aside and the next one is read; the entry counter
    continues from the restored "Samples" tree's "UID". */
class LibraryReader : public juce::Thread
{
public:
    LibraryReader (LibraryManager& manager, const juce::ValueTree& root);
    ~LibraryReader() override;

    void run() override;

private:
    LibraryManager& manager;
    juce::ValueTree root;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LibraryReader)
};
