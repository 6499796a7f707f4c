#pragma once

#include <juce_core/juce_core.h>

/** Opens a link that came from the web service: http and https addresses in the web browser,
    "mailto:" addresses (and bare e-mail addresses, which get "mailto:") in the mail program.
    Never through a shell; any other link is refused. Returns whether it was handed on. */
bool openServiceLink (const juce::String& link);

/** The form openServiceLink would open ("" when it refuses the link). */
juce::String launchableLink (const juce::String& link);
