/*
 * Queues a callback that makes sure the style sheet exists before reading it; without a sheet the
 * icon keeps its default path.
 */
#include "core/SwitchIcons.h"

#include "core/MySharedData.h"
#include "gui_kit/StyleSheet.h"
#include "params/ParameterValueObject.h"

void giveSwitchIcon (ParameterValueObject& valueObject, SwitchIcon icon)
{
    valueObject.setIconsOnMessageThread ([index = (int) icon]
    {
        MySharedData::ensureStyleSheet();

        ParameterIcon outline;
        if (const auto* sheet = StyleSheet::getDefault())
            outline.path = sheet->getIcon (index).getPath();
        return outline;
    });
}
