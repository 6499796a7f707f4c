#include "gui_kit/ScreenAreas.h"

juce::Rectangle<int> getMonitorAreaFor (const juce::Component& component)
{
    auto& displays = juce::Desktop::getInstance().getDisplays();

    if (auto* display = displays.getDisplayForRect (component.getScreenBounds()))
        return display->userArea;

    return getPrimaryUserArea();
}

juce::Rectangle<int> getPrimaryUserArea()
{
    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        if (! display->userArea.isEmpty())
            return display->userArea;

    return fallbackMonitorArea;
}

bool isDisplayAvailable()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}
