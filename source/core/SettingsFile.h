#pragma once

#include "core/UpperLayerHook.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

/** The program's settings file: a framework properties file (so the framework's windows can keep
    their values in it) whose reading and writing are our own.

    - Reading goes through the checked XML reader. A file cut short (a crash while another program
      wrote it) keeps every value that stood complete before the cut; the damaged file is kept
      aside beside it.
    - Writing is our own: values are never handed to the framework's unchecked XML parser (which
      the framework's own saving does to every value to see whether it holds XML). A value that
      the checked reader reads as one XML element is stored as that element, any other value as
      text. The file is replaced in one step, so a crash never leaves it half written.
    - Every save re-reads the file under the settings lock shared by all processes and merges:
      the values this process changed since it last read or wrote the file go over what the file
      holds now, and the file's other values (another process's changes) are taken over. Two
      processes therefore keep each other's changes; the last writer wins only for a value both
      changed.
    - A save that fails tells the user once and is tried again until it works.

    Used on the message thread; the save at shut-down may run on the thread that releases the
    shared data object.
*/
class SettingsFile : public juce::PropertiesFile
{
public:
    struct Timing
    {
        int saveDelayMs = 3000;      ///< from a change to its save
        int retryDelayMs = 10000;    ///< from a failed save to the next try
    };

    /** What reading a settings file found. */
    struct Contents
    {
        juce::StringPairArray values;   ///< every value read (all before the cut of a cut file)
        bool complete = true;           ///< false when the file was unreadable or cut short
        juce::String error;             ///< why it was not complete
    };

    /** A settings file is a handful of addresses and the device state: a few kilobytes. */
    static constexpr juce::int64 maxFileBytes = 1024 * 1024;

    /** Reads the values of a settings file through the checked XML reader. A missing or empty
        file is complete and holds nothing. */
    static Contents read (const juce::File& file);

    /** Writes values as a settings file (replacing the file in one step). */
    static bool write (const juce::File& file, const juce::StringPairArray& values, juce::String& error);

    /** Opens the file under the lock: an incomplete file is kept aside and the values read from
        it are kept (and written by the next save). When the file cannot be kept aside, the
        settings live in memory for this run and are never saved. */
    static std::unique_ptr<SettingsFile> open (const juce::File& file, const juce::String& applicationName,
                                               juce::InterProcessLock& lock, Timing timing);

    ~SettingsFile() override;

    /** Merges this process's changes into the file now. Returns whether the file was written (or
        nothing needed writing). A failure is reported to the user once and retried later. */
    bool saveChanges();

    /** Whether a value was changed that the file does not hold yet. */
    bool hasUnsavedChanges() const;

    /** Why the last save failed (empty after a save that worked). */
    juce::String getLastSaveError() const;

    /** Tells the user that the settings could not be saved; by default a message window. Tests
        replace it. */
    static UpperLayerHook<void (const juce::String& text)> saveFailureReporter;

private:
    SettingsFile (const juce::File& file, const Options& options, juce::InterProcessLock& lock, Timing timing);

    void propertyChanged() override;
    void scheduleSave (int delayMs);
    bool mergeAndWrite (juce::String& error);
    void setAllValues (const juce::StringPairArray& values);

    struct SaveTimer : juce::Timer
    {
        explicit SaveTimer (SettingsFile& f) : owner (f) {}
        void timerCallback() override;
        SettingsFile& owner;
    };

    const juce::File settingsFile;
    juce::InterProcessLock& processLock;
    const Timing timing;
    SaveTimer saveTimer { *this };

    juce::StringPairArray lastFileValues;    // what the file held when it was last read or written
    bool changed = false;
    bool settingValues = false;              // values being taken over from the file
    bool failureReported = false;
    juce::String lastSaveError;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsFile)
};
