#pragma once

#include <juce_core/juce_core.h>

class ObjectWithParamArray;

/** Mix-in of the parameter-bound controls: the object whose parameters the control may be
    re-linked to, and the control's name. */
class ParamLinkableComponent
{
public:
    explicit ParamLinkableComponent (const juce::String& linkName) : name (linkName) {}

    /** Parameter array (usually a processor) the control may be re-linked to; not owned. */
    ObjectWithParamArray* owner = nullptr;
    juce::String name;
};
