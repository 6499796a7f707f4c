/*
 * Answers where windows may be placed, from the desktop's display list or from a list set by
 * ScopedReportedDisplays. The area helpers fall back step by step: best overlapping display,
 * primary display, fixed area.
 */
#include "gui_kit/ScreenAreas.h"

namespace
{
    using DisplayList = juce::Array<juce::Displays::Display>;

    const DisplayList*& reportedOverride()
    {
        // Null means no override, so the desktop's own list is read.
        static const DisplayList* list = nullptr;
        return list;
    }

    /** The main display of the list, or null (as Displays::getPrimaryDisplay). */
    const juce::Displays::Display* primaryOf (const DisplayList& displays)
    {
        for (auto& d : displays)
            if (d.isMain)
                return &d;

        return nullptr;
    }

    /** The display that overlaps the rectangle most, or null for an empty list (as
        Displays::getDisplayForRect in logical coordinates). */
    const juce::Displays::Display* displayForRect (const DisplayList& displays, juce::Rectangle<int> rect)
    {
        int maxArea = -1;
        const juce::Displays::Display* found = nullptr;

        for (auto& d : displays)
        {
            const auto overlap = d.totalArea.getIntersection (rect);
            const auto area = overlap.getWidth() * overlap.getHeight();

            // Starting at -1 and accepting equal areas means a list with entries always yields a
            // display, even for a rectangle outside them all. On a tie the later display wins.
            if (area >= maxArea)
            {
                maxArea = area;
                found = &d;
            }
        }

        return found;
    }
}

const juce::Array<juce::Displays::Display>& getReportedDisplays()
{
    if (auto* list = reportedOverride())
        return *list;

    return juce::Desktop::getInstance().getDisplays().displays;
}

ScopedReportedDisplays::ScopedReportedDisplays (juce::Array<juce::Displays::Display> displaysToReport)
    : displays (std::move (displaysToReport)),
      previous (reportedOverride())
{
    // Points at this object's own member, so the override is valid only while the object lives.
    // Nested overrides must end in reverse order for the saved pointers to restore correctly.
    reportedOverride() = &displays;
}

ScopedReportedDisplays::~ScopedReportedDisplays()
{
    reportedOverride() = previous;
}

juce::Rectangle<int> getMonitorAreaFor (const juce::Component& component)
{
    if (auto* display = displayForRect (getReportedDisplays(), component.getScreenBounds()))
        return display->userArea;

    return getPrimaryUserArea();
}

juce::Rectangle<int> getPrimaryUserArea()
{
    // A primary display with an empty user area is treated like a missing one.
    if (auto* display = primaryOf (getReportedDisplays()))
        if (! display->userArea.isEmpty())
            return display->userArea;

    return fallbackMonitorArea;
}

bool isDisplayAvailable()
{
    return primaryOf (getReportedDisplays()) != nullptr;
}
