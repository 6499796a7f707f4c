#pragma once

#include "params/MidiParam.h"
#include "params/ParameterMenuItem.h"

#include <juce_graphics/juce_graphics.h>

/** A named run of parameter indices, first..last inclusive. Groups may overlap; the last added
    group that contains an index names it. */
struct ParameterGroup
{
    int first = 0;
    int last = -1;
    juce::String name;
};

/**
    Base of every object that has parameters (processors, the effects chain, effect slots, voices):
    an ordered array of MidiParams, whose index is the parameter's index in its owner (and, for
    processors, its host index), plus a list of named groups of indices.

    The array deletes its parameters when it goes, except those that a processor handed to the
    framework (see releaseParams). Arrays, groups and links change on the message thread.
*/
class ObjectWithParamArray
{
public:
    ObjectWithParamArray() = default;
    virtual ~ObjectWithParamArray();

    virtual int getNumParams() const;

    /** The parameter at the index; null outside the array. */
    virtual MidiParam* getParam (int index) const;

    /** Kept for owners that override it; the base has no names of its own. */
    virtual juce::String getParamName (int index) const;

    /** The parameter's value object; null outside the array. */
    virtual ParameterValueObject* getParamValueObject (int index) const;

    /** The parameter at the index, appending placeholders "Parameter<i>" (range 0..1) up to it;
        null for a negative index. */
    MidiParam* getOrCreateParam (int index);

    /** Appends a parameter to the array, which owns it from now on; returns it. */
    MidiParam* addParam (MidiParam* param);

    void addGroup (int first, int last, const juce::String& name);

    /** The name of the last added group containing the index; empty when none does. */
    juce::String getGroupName (int index) const;
    const juce::Array<ParameterGroup>& getGroups() const noexcept { return groups; }

    /** Makes this array's parameters aliases of the source's, in order, skipping the source's
        "Enabled"; the array grows to at least the source's size. A null source unlinks every
        parameter (a fresh value object and the display name "none"). */
    void linkParamsTo (ObjectWithParamArray* source);

    /** Tells every parameter of the array the rate of the processor it belongs to. */
    void setParamsSampleRate (double sampleRate) noexcept;

    /** Empties the array without deleting the first numOwnedElsewhere entries (those a processor
        registered with the framework, which frees them); the rest are deleted. */
    void releaseParams (int numOwnedElsewhere);

protected:
    juce::Array<ParameterGroup> groups;
    juce::OwnedArray<MidiParam> params;

private:
    JUCE_DECLARE_NON_COPYABLE (ObjectWithParamArray)
};

/** The owner's parameters as menu items for linking a control (item id 30000 + index), the ones
    sharing the current parameter's value object ticked. For a processor, grouped parameters get a
    header per group and the group's colour: the base text colour (the look and feel's colour
    10006) at saturation 0.5, its hue turned by a tenth per header. */
ParameterMenuModel buildParameterMenu (const ObjectWithParamArray* owner, const MidiParam* current,
                                       juce::Colour baseTextColour = juce::Colour (0xffd8d8d8));

/** First item id of the parameter menu's entries. */
inline constexpr int parameterMenuItemIdBase = 30000;
