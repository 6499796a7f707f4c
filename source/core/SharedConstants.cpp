/*
 * Builds the data folder paths and parameter ranges during static initialisation, and holds the
 * helpers for mel conversion, text clean-up, clipping and opening web pages. The ranges store the
 * conversion functions defined below them, so the two directions must stay inverses of each other.
 * A web address is checked first, then goes to the framework or, on Linux and BSD, to a double
 * fork that starts the opener.
 */
#include "core/SharedConstants.h"

#include "core/dsp/BlockMath.h"

#if JUCE_LINUX || JUCE_BSD
 #include <cerrno>
 #include <sys/wait.h>
 #include <unistd.h>
#endif

namespace
{
// Only puts a path together, creating no folder; the home folder stands in when the system names
// no application data folder.
juce::File findDataRoot()
{
    auto base = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);

    if (base.getFullPathName().isEmpty())
        base = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    return base.getChildFile ("Application Support").getChildFile ("Quillmoor Software");
}

juce::NormalisableRange<float> makeUnitSnapRange()
{
    // The conversions are linear and only the last function switches: position 0.3 gives 0.3,
    // which then snaps to 0, while 0.5 snaps to 1. The test for an empty range avoids a division
    // by zero.
    return { 0.0f, 1.0f,
             [] (float start, float end, float p) { return start + (end - start) * p; },
             [] (float start, float end, float v) { return end > start ? (v - start) / (end - start) : 0.0f; },
             buttonSnap };
}

juce::NormalisableRange<float> makeMelSpectrumRange()
{
    return { 20.0f, 20000.0f,
             convertSpectrumFullRange_Mel,
             convertSpectrumNormalized_Mel,
             [] (float, float, float v) { return v; } };
}
} // namespace

//==============================================================================
// Defined in this order on purpose: the children are made from the root above them.
const juce::File userDataFolder       = findDataRoot();
const juce::File downloadsFolder      = userDataFolder.getChildFile ("Downloads");
const juce::File downloadsMediaFolder = userDataFolder.getChildFile ("Downloads").getChildFile ("API").getChildFile ("Media");
const juce::File settingsFolder       = userDataFolder.getChildFile ("Settings");
const juce::File midiMapsFolder       = userDataFolder.getChildFile ("Midi Maps");
const juce::File updatesFolder        = userDataFolder.getChildFile ("Updates");
const juce::File libraryFolder        = userDataFolder.getChildFile ("Library");
const juce::File presetsFolder        = userDataFolder.getChildFile ("Presets");
const juce::File sampleBanksFolder    = userDataFolder.getChildFile ("SampleBanks");

const juce::NormalisableRange<float> unitSnapRange    = makeUnitSnapRange();
const juce::NormalisableRange<float> melSpectrumRange = makeMelSpectrumRange();

const juce::StringArray audioFileExtensions { ".wav", ".aif", ".aiff", ".flac", ".mp3" };
const juce::StringArray imageFileExtensions { ".jpg", ".jpeg", ".png" };

//==============================================================================
float buttonSnap (float, float, float value)
{
    return value >= 0.5f ? 1.0f : 0.0f;
}

float hzToMel (float frequencyHz)
{
    return 2595.0f * std::log10 (1.0f + frequencyHz / 700.0f);
}

float melToHz (float mel)
{
    return (std::pow (10.0f, mel / 2595.0f) - 1.0f) * 700.0f;
}

// Position 0.5 gives 31.748 + 1892.583 = 1924.33 mel, about 3160 Hz. The range limits passed in
// are ignored because the mel constants already hold them, so both must change together.
float convertSpectrumFullRange_Mel (float, float, float normalisedPosition)
{
    return melToHz (melOfLowestFrequency + normalisedPosition * melSpan);
}

float convertSpectrumNormalized_Mel (float, float, float frequencyHz)
{
    return (hzToMel (frequencyHz) - melOfLowestFrequency) / melSpan;
}

//==============================================================================
juce::String sanitiseIdentifier (const juce::String& text)
{
    // "Low Cut 2" becomes "LowCut2". Different names can therefore end up equal, and a text
    // without any permitted character becomes empty.
    return text.retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_");
}

juce::String toPortablePath (const juce::String& path)
{
    juce::String result;
    auto p = path.getCharPointer();

    // Left to right, so three backslashes in a row become two.
    while (! p.isEmpty())
    {
        const auto c = p.getAndAdvance();
        result += c;

        // The first backslash of a pair is already copied, so the second is skipped. At the end of
        // the text this reads the terminator, which never matches.
        if (c == '\\' && *p == '\\')
            ++p;
    }

   #if JUCE_WINDOWS
    if (result.startsWithChar ('/'))
        result = "C:/" + result.substring (1);
   #endif

    return result;
}

void softClip (float* samples, int numSamples) noexcept
{
    constexpr float threshold = 0.666f;

    for (int i = 0; i < numSamples; ++i)
    {
        // Branch-free, so the loop runs several samples at a time.
        const float x = samples[i];
        // Both results are computed for every sample. An input of 0.5 becomes 0.4583 and, after
        // the division, 0.688; anything beyond the threshold leaves as 1 or -1.
        const float y = blockmath::select (x > threshold, threshold,
                                           blockmath::select (x < -threshold, -threshold, x - x * x * x / 3.0f));
        samples[i] = y / threshold;
    }
}

#if JUCE_LINUX || JUCE_BSD
bool launchDetached (const juce::String& program, const juce::String& argument)
{
    // Everything the child needs is prepared before the fork: between fork and exec only
    // async-signal-safe calls are allowed in a threaded process.
    const std::string programText = program.toStdString(), argumentText = argument.toStdString();
    // execvp needs a null-terminated array; its pointers lead into the two strings above, which
    // must stay alive and unchanged until the call.
    char* const arguments[] = { const_cast<char*> (programText.c_str()), const_cast<char*> (argumentText.c_str()), nullptr };

    const auto child = fork();

    if (child < 0)
        return false;

    if (child == 0)
    {
        // The program runs in a grandchild that the system adopts and reaps; this child ends at
        // once and is reaped below, so no launch leaves a zombie behind.
        const auto grandchild = fork();

        if (grandchild == 0)
        {
            // execvp returns only on failure. _exit then skips the exit handlers and the buffered
            // output copied from the parent process.
            execvp (arguments[0], arguments);
            _exit (127);
        }

        _exit (grandchild < 0 ? 1 : 0);
    }

    int status = 0;

    // A signal can interrupt the wait, so EINTR tries again; giving up there would leave the child
    // unreaped.
    while (waitpid (child, &status, 0) < 0)
        if (errno != EINTR)
            return false;

    // Success here means that the grandchild was created; the outcome of its execvp is not part of
    // this status.
    return WIFEXITED (status) && WEXITSTATUS (status) == 0;
}
#endif

bool openInWebBrowser (const juce::String& address)
{
    const auto trimmed = address.trim();

    if (! (trimmed.startsWithIgnoreCase ("https://") || trimmed.startsWithIgnoreCase ("http://")))
        return false;

    // Passing either test is enough; an address is refused only when both fail.
    if (! juce::URL::isProbablyAWebsiteURL (trimmed) && ! juce::URL (trimmed).isWellFormed())
        return false;

   #if JUCE_LINUX || JUCE_BSD
    // Process::openDocument goes through a shell here: start the opener directly instead.
    return launchDetached ("xdg-open", trimmed);
   #else
    return juce::URL (trimmed).launchInDefaultBrowser();
   #endif
}
