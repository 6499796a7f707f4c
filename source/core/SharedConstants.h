#pragma once

#include "core/UpperLayerHook.h"

#include <juce_audio_basics/juce_audio_basics.h>

/*  Constants and small helpers shared by every part of the program.

    The folder constants are fixed during static initialisation, before any processor exists,
    and never change afterwards, so every thread may read them without a lock.
*/

//==============================================================================
// Product identity
inline constexpr const char* productFullName     = "QM Fervor Synth";
inline constexpr const char* productMakerPrefix  = "QM ";
inline constexpr const char* manufacturerName    = "Quillmoor Software";
inline constexpr const char* productVersionText  = "8.2.7";   // plug-in descriptions
inline constexpr float       productVersion      = 8.27f;     // user file, preset files, web requests
inline constexpr int         parameterVersionHint = 827;      // version hint of every host parameter

//==============================================================================
// The per-user data folder and its sub-folders
extern const juce::File userDataFolder;        // <app data>/Application Support/Quillmoor Software
extern const juce::File downloadsFolder;       // root/Downloads
extern const juce::File downloadsMediaFolder;  // root/Downloads/API/Media
extern const juce::File settingsFolder;        // root/Settings
extern const juce::File midiMapsFolder;        // root/Midi Maps
extern const juce::File updatesFolder;         // root/Updates
extern const juce::File libraryFolder;         // root/Library
extern const juce::File presetsFolder;         // root/Presets
extern const juce::File sampleBanksFolder;     // root/SampleBanks

//==============================================================================
// Keys of the program's settings file, with their defaults
namespace SettingsKeys
{
    inline constexpr const char* deviceSetup             = "DEVICESETUP";
    inline constexpr const char* placeholderAccountEmail = "placeholderAccountEmail";
    inline constexpr const char* contentEditorAccounts   = "contentEditorAccounts";   // comma separated
    inline constexpr const char* apiBaseAddress          = "apiBaseAddress";          // empty: no web requests
    inline constexpr const char* websiteAddress          = "websiteAddress";
    inline constexpr const char* productsPageAddress     = "productsPageAddress";
}

namespace SettingsDefaults
{
    inline constexpr const char* placeholderAccountEmail = "guest@localhost";
    inline constexpr const char* contentEditorAccounts   = "";
    inline constexpr const char* apiBaseAddress          = "";
    inline constexpr const char* websiteAddress          = "";
    inline constexpr const char* productsPageAddress     = "";
}

//==============================================================================
// Parameter ranges
float buttonSnap (float start, float end, float value);
float convertSpectrumFullRange_Mel (float start, float end, float normalisedPosition);
float convertSpectrumNormalized_Mel (float start, float end, float frequencyHz);

float hzToMel (float frequencyHz);
float melToHz (float mel);

inline constexpr float melOfLowestFrequency = 31.748415f;  // hzToMel (20)
inline constexpr float melSpan              = 3785.165f;   // hzToMel (20000) - hzToMel (20)

/** 0..1, snapping to 0 or 1 at 0.5: the on/off parameters of the effects rack. */
extern const juce::NormalisableRange<float> unitSnapRange;

/** 20..20000 Hz, linear in mel: frequency parameters. */
extern const juce::NormalisableRange<float> melSpectrumRange;

//==============================================================================
// File types the program accepts (lower case, with the leading dot)
extern const juce::StringArray audioFileExtensions;  // .wav .aif .aiff .flac .mp3
extern const juce::StringArray imageFileExtensions;  // .jpg .jpeg .png

//==============================================================================
// Helpers

/** Keeps only [A-Za-z0-9_], in order: turns names into value-tree identifiers. */
juce::String sanitiseIdentifier (const juce::String& text);

/** Repairs a local path taken from a store link: doubled backslashes become single ones, and
    on Windows a leading "/" is replaced by "C:/". Elsewhere an absolute path stays as it is. */
juce::String toPortablePath (const juce::String& path);

/** Soft clip in place: x - x^3 / 3 below the 0.666 threshold, normalised by 0.666. */
void softClip (float* samples, int numSamples) noexcept;

/** Shows a transient message window and returns at once. Callable from any thread: it takes the
    message-manager lock while it creates the window (a background thread waits for it). Without
    a window maker (no GUI kit linked in) the text goes to the debug log. */
void showMessageWindow (const juce::String& text);

/** Creates the self-deleting message window (installed by the GUI kit; called on the message
    thread or under the message-manager lock). */
inline UpperLayerHook<void (const juce::String& text)> messageWindowMaker;

/** Opens an http(s) address in the system's web browser without going through a shell.
    Returns false (and does nothing) for an empty or non-web address. */
bool openInWebBrowser (const juce::String& address);

#if JUCE_LINUX || JUCE_BSD
/** Starts a program with one argument, without a shell and without waiting for it; the launch
    leaves no zombie process behind. Returns false when it could not be started. */
bool launchDetached (const juce::String& program, const juce::String& argument);
#endif
