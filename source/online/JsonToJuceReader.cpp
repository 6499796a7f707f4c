#include "online/JsonToJuceReader.h"

bool JsonToJuceReader::parse (const juce::String& json, juce::ValueTree target)
{
    // The framework's parser recurses once per level: refuse deep replies before it runs.
    if (nestingDepth (json) > maxDepth)
        return false;

    juce::var parsed;

    if (juce::JSON::parse (json, parsed).failed())
        return false;

    if (! target.isValid())
        return true;

    varToTree (parsed, target, 0);
    return true;
}

bool JsonToJuceReader::varToTree (const juce::var& value, juce::ValueTree tree, juce::int16 depth)
{
    if (value.isArray())
    {
        arrayToTree (value, tree, depth);
        return true;
    }

    auto* object = value.getDynamicObject();

    if (object == nullptr)
        return false;

    const auto& members = object->getProperties();

    for (int i = members.size(); --i >= 0;)
    {
        const auto key = members.getName (i);
        const auto& member = *members.getVarPointerAt (i);

        if (member.isArray() || member.getDynamicObject() != nullptr)
        {
            juce::ValueTree child (key);
            tree.appendChild (child, nullptr);

            if (member.isArray())
                arrayToTree (member, child, (juce::int16) (depth + 1));
            else
                varToTree (member, child, (juce::int16) (depth + 1));
        }
        else
        {
            tree.setProperty (key, member, nullptr);
        }
    }

    return true;
}

bool JsonToJuceReader::arrayToTree (const juce::var& value, juce::ValueTree tree, juce::int16 depth)
{
    const auto* elements = value.getArray();

    if (elements == nullptr)
        return false;

    for (int i = 0; i < elements->size(); ++i)
    {
        const auto& element = elements->getReference (i);

        if (element.isArray() || element.getDynamicObject() != nullptr)
        {
            juce::ValueTree child ("object");
            tree.appendChild (child, nullptr);
            varToTree (element, child, (juce::int16) (depth + 1));
        }
        else
        {
            tree.setProperty (juce::Identifier (juce::String (i)), element.toString(), nullptr);
        }
    }

    return true;
}

int JsonToJuceReader::nestingDepth (const juce::String& json)
{
    int depth = 0, deepest = 0;
    juce::juce_wchar quote = 0;   // the quote of the string being read, 0 outside strings

    for (auto p = json.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (quote != 0)
        {
            if (c == '\\')
            {
                if (p.isEmpty())
                    break;

                p.getAndAdvance();
            }
            else if (c == quote)
            {
                quote = 0;
            }
        }
        else if (c == '"' || c == '\'')
        {
            quote = c;
        }
        else if (c == '{' || c == '[')
        {
            deepest = juce::jmax (deepest, ++depth);
        }
        else if (c == '}' || c == ']')
        {
            depth = juce::jmax (0, depth - 1);
        }
    }

    return deepest;
}
