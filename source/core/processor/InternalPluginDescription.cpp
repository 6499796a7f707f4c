// The processor's plug-in description, its accepted bus layouts and the parameter names it shows.

#include "core/processor/InternalPlugin.h"

#include "core/SharedConstants.h"

// Accepts a layout only when main input and output are the same channel set of one or two
// channels. Since the input may not be disabled and both must be equal, the output is never
// disabled either: mono to mono passes, while mono to stereo or an output without an input is
// refused.
bool InternalPlugin::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();

    return in.size() <= 2 && out.size() <= 2 && in == out && ! in.isDisabled();
}

void InternalPlugin::fillInPluginDescription (juce::PluginDescription& description) const
{
    description.name = getName();
    description.descriptiveName = getName();
    description.fileOrIdentifier = getName();
    description.pluginFormatName = "custom";
    description.category = "Native";
    description.manufacturerName = manufacturerName;
    description.version = productVersionText;
    description.uniqueId = typeId;
    description.deprecatedUid = typeId;
    description.lastFileModTime = juce::Time (0);
    description.lastInfoUpdateTime = juce::Time (0);
    description.numInputChannels = getTotalNumInputChannels();
    description.numOutputChannels = getTotalNumOutputChannels();
    description.isInstrument = getTotalNumInputChannels() == 0 || wrapperType == wrapperType_Standalone;
    description.hasSharedContainer = false;
}

const juce::String InternalPlugin::getParameterName (int parameterIndex)
{
    auto* param = getParam (parameterIndex);

    if (param == nullptr)
        return {};

    // The limit of 10 characters applies to the parameter's own name only; the prefixes added
    // below can make the result longer.
    auto name = param->getName (10);

    if (effectsHost == nullptr)
        return name;

    // Each linked slot puts its effect's name in front of what is there already, so links in slots
    // 0 and 2 give "(slot 2 effect) (slot 0 effect) name".
    for (int slot = 0; slot < 4; ++slot)
        if (auto* effect = effectsHost->getEffectProcessor (slot))
            if (effectsHost->slotLinksParameter (slot, param))
                name = "(" + effect->getName() + ") " + name;

    return name;
}

juce::Identifier InternalPlugin::getStateType() const
{
    const auto cleaned = sanitiseIdentifier (getName());
    // An Identifier must not be empty, so a name that sanitising strips to nothing becomes
    // "Plugin".
    return cleaned.isNotEmpty() ? juce::Identifier (cleaned) : juce::Identifier ("Plugin");
}
