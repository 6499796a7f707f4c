/*
 * Hands the value object a callback that asks the look-and-feel hook for the path or colour only
 * when it runs; without a hook the path stays empty and the colour untouched.
 */
#include "core/processor/SwitchIcons.h"

#include "params/ParameterValueObject.h"

void giveSwitchIcon (ParameterValueObject& valueObject, SwitchIcon icon)
{
    valueObject.setIconsOnMessageThread ([index = (int) icon]
    {
        ParameterIcon outline;
        if (switchIconSource)
            outline.path = switchIconSource (index);
        return outline;
    });
}

void giveSwitchColour (ParameterValueObject& valueObject, int colourId)
{
    valueObject.changeOnMessageThread ([colourId] (ParameterValueObject& target)
    {
        if (switchColourSource)
            target.setColour ((int) switchColourSource (colourId));
    });
}
