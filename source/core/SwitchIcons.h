#pragma once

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
