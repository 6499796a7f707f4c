/*
 * Keeps an indexed, growable list of parameters, hands them out by position, links one list to
 * another and turns a list into menu items. Lookups outside the array give null, while
 * getOrCreateParam and linkParamsTo fill missing slots with placeholders. Groups are stored apart
 * from the parameters as index ranges, so adding a parameter needs no group. buildParameterMenu
 * reads through the virtual getNumParams and getParam, so an owner's overrides take effect there.
 */
#include "params/ObjectWithParamArray.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
MidiParam* makePlaceholder (int index)
{
    return new MidiParam ("Parameter" + juce::String (index), juce::NormalisableRange<float> (0.0f, 1.0f));
}
} // namespace

ObjectWithParamArray::~ObjectWithParamArray()
{
    // Goes from the last entry to the first, so a removal never shifts the entries still to come.
    for (int i = params.size(); --i >= 0;)
        params.remove (i, true);

    groups.clear();
}

int ObjectWithParamArray::getNumParams() const
{
    return params.size();
}

MidiParam* ObjectWithParamArray::getParam (int index) const
{
    return params[index];
}

juce::String ObjectWithParamArray::getParamName (int) const
{
    return "gah";
}

ParameterValueObject* ObjectWithParamArray::getParamValueObject (int index) const
{
    auto* p = params[index];
    return p != nullptr ? p->getValueObject() : nullptr;
}

MidiParam* ObjectWithParamArray::getOrCreateParam (int index)
{
    if (index < 0)
        return nullptr;

    // The size is read again on each pass, so a placeholder is named after the slot it fills: with
    // 2 parameters, index 4 adds "Parameter2", "Parameter3" and "Parameter4".
    while (index >= params.size())
        params.add (makePlaceholder (params.size()));

    return params.getUnchecked (index);
}

MidiParam* ObjectWithParamArray::addParam (MidiParam* param)
{
    return params.add (param);
}

void ObjectWithParamArray::addGroup (int first, int last, const juce::String& name)
{
    groups.add ({ first, last, name });
}

juce::String ObjectWithParamArray::getGroupName (int index) const
{
    // Searches from the newest group back: with 0..7 added first and 4..5 later, index 4 gets the
    // later name and index 6 the earlier one.
    for (int g = groups.size(); --g >= 0;)
    {
        const auto& group = groups.getReference (g);

        if (index >= group.first && index <= group.last)
            return group.name;
    }

    return {};
}

void ObjectWithParamArray::releaseParams (int numOwnedElsewhere)
{
    // With 5 entries and numOwnedElsewhere 3, entries 4 and 3 are deleted while 2, 1 and 0 are
    // only taken out. The destructor then finds an empty array and frees nothing twice.
    for (int i = params.size(); --i >= 0;)
        params.remove (i, i >= numOwnedElsewhere);
}

void ObjectWithParamArray::linkParamsTo (ObjectWithParamArray* source)
{
    if (source == nullptr)
    {
        for (auto* p : params)
        {
            p->setValueObject (new ParameterValueObject());
            p->setDisplayName ("none");
            p->sendChangeMessage();
        }

        return;
    }

    // j counts the slots linked here, i those of the source; they part at the first skipped entry.
    // A source of "Enabled", "A", "B" links slot 0 to "A" and slot 1 to "B", and leaves slot 2 as
    // it was.
    int j = 0;

    for (int i = 0; i < source->getNumParams(); ++i)
    {
        // Growth follows i rather than j, so skipped entries still count towards the size. Testing
        // for equality is enough because i rises by one and the array doesn't shrink in this loop.
        if (i == params.size())
            params.add (makePlaceholder (i));

        auto* sourceParam = source->getParam (i);

        if (sourceParam == nullptr || sourceParam->getName (1024) == "Enabled")
            continue;

        if (auto* p = getParam (j))
            p->linkTo (sourceParam, true);

        ++j;
    }
}

//==============================================================================
ParameterMenuModel buildParameterMenu (const ObjectWithParamArray* owner, const MidiParam* current,
                                       juce::Colour baseTextColour)
{
    ParameterMenuModel items;

    if (owner == nullptr)
        return items;

    // A cast across to an unrelated base: it succeeds only when the object behind the pointer
    // derives from both classes.
    const bool isProcessor = dynamic_cast<const juce::AudioProcessor*> (owner) != nullptr;
    juce::String previousGroup;
    int headers = 0;

    for (int i = 0; i < owner->getNumParams(); ++i)
    {
        auto* p = owner->getParam (i);

        if (p == nullptr)
            continue;

        const bool ticked = current != nullptr && p->getValueObject() == current->getValueObject();
        auto item = ParameterMenuItem::plain (parameterMenuItemIdBase + i, p->getName (1024), ticked);
        const auto group = owner->getGroupName (i);

        if (isProcessor && group.isNotEmpty())
        {
            if (group != previousGroup)
            {
                items.add (ParameterMenuItem::header (group));
                ++headers;
            }

            // The header is counted first, so the first group is already turned by 0.1 and the
            // second by 0.2.
            item.colour = baseTextColour.withSaturation (0.5f)
                                        .withRotatedHue ((float) headers / 10.0f)
                                        .getARGB();
        }

        // Also set for ungrouped parameters, so a group that resumes after a gap gets a second
        // header and the next hue.
        previousGroup = group;
        items.add (item);
    }

    return items;
}

void ObjectWithParamArray::setParamsSampleRate (double sampleRate) noexcept
{
    for (auto* p : params)
        if (p != nullptr)
            p->setProcessSampleRate (sampleRate);
}
