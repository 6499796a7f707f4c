#pragma once

#include "core/UpperLayerHook.h"

#include <juce_graphics/juce_graphics.h>

class ParameterValueObject;

/** The icons of the switches every processor and effect slot carries, taken from the shared look
    and feel's icon set. */
enum class SwitchIcon
{
    enabled = 0, // the dial
    live = 2     // the lightning bolt
};

/** Gives the value object the outline of the switch's look-and-feel icon. Only the path is taken:
    the fill and stroke keep their defaults, and the button colours the icon from the parameter.
    Safe on any thread: off the message thread the icon arrives shortly after, from the message
    thread (the look and feel is installed and rebuilt there). */
void giveSwitchIcon (ParameterValueObject& valueObject, SwitchIcon icon);

/** The outline of an icon of the program's look and feel (installed by the GUI kit; called on the
    message thread). Without it switches carry no icon. */
inline UpperLayerHook<juce::Path (int iconIndex)> switchIconSource;

/** A colour of the program's look and feel as ARGB (installed by the GUI kit; called on the
    message thread). Without it the switch keeps its own colour. */
inline UpperLayerHook<juce::uint32 (int colourId)> switchColourSource;

/** Gives the value object a colour of the look and feel, the way giveSwitchIcon gives an icon. */
void giveSwitchColour (ParameterValueObject& valueObject, int colourId);
