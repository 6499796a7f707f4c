#pragma once

#include <juce_graphics/juce_graphics.h>

namespace fervor::test
{
/** The pixels of a screen area as the X server shows them (an invalid image without a display). */
juce::Image grabScreen (juce::Rectangle<int> area);

/** The size of the largest mapped top-level window of the X server with that title (empty when
    there is none or no display). */
juce::Rectangle<int> findWindowNamed (const juce::String& title);
} // namespace fervor::test
