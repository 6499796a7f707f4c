#include "core/processor/SwitchIcons.h"

#include "core/MySharedData.h"
#include "params/ParameterValueObject.h"

void giveSwitchIcon (ParameterValueObject& valueObject, SwitchIcon icon)
{
    valueObject.setIconsOnMessageThread ([index = (int) icon]
    {
        MySharedData::ensureStyleSheet();

        ParameterIcon outline;
        if (switchIconSource)
            outline.path = switchIconSource (index);
        return outline;
    });
}
