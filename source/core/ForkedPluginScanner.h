#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// ThreadSanitizer cannot follow a fork of a process that runs threads (the child dies as soon as
// the plug-in starts one), so builds under it scan in this process.
#if defined (__SANITIZE_THREAD__)
 #define FERVOR_SCAN_IN_CHILD 0
#elif defined (__has_feature)
 #if __has_feature (thread_sanitizer)
  #define FERVOR_SCAN_IN_CHILD 0
 #endif
#endif

#ifndef FERVOR_SCAN_IN_CHILD
 #if JUCE_LINUX || JUCE_MAC || JUCE_BSD
  #define FERVOR_SCAN_IN_CHILD 1
 #else
  #define FERVOR_SCAN_IN_CHILD 0
 #endif
#endif

/**
    Scans each plug-in file in a child process, so a plug-in that crashes or hangs while it is
    loaded for the scan takes only the child down: the scan reports it as failed, and the
    known-plug-in list then enters it as blacklisted (the next scans skip it until the user clears
    the blacklist). The child loads the plug-in, sends the descriptions it found back through a
    pipe as XML and ends; a child that does not end within the time-out is killed.

    On systems without fork (and under ThreadSanitizer) the file is scanned in this process.

    The framework's plug-in list scans on the message thread, and so must every caller: the child
    is a copy of the calling thread alone, and a format that hands work to the message thread
    finds it there only when the scan started on it.
*/
class ForkedPluginScanner : public juce::KnownPluginList::CustomScanner
{
public:
    explicit ForkedPluginScanner (int timeoutMs = defaultTimeoutMs) : timeout (timeoutMs) {}

    bool findPluginTypesFor (juce::AudioPluginFormat& format, juce::OwnedArray<juce::PluginDescription>& result,
                             const juce::String& fileOrIdentifier) override;

    static constexpr int defaultTimeoutMs = 60000;
    /** Whether this build scans in a child process. */
    static constexpr bool scansInChildProcess = FERVOR_SCAN_IN_CHILD != 0;

private:
    int timeout;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ForkedPluginScanner)
};
