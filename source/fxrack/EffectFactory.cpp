#include "fxrack/EffectFactory.h"

#include "core/processor/InternalPlugin.h"
#include "effects/EffectTable.h"

bool isInternalEffectAvailable (int typeId)
{
    return EffectTable::find (typeId) != nullptr;
}

std::unique_ptr<InternalPlugin> createInternalEffect (int typeId)
{
    const auto* entry = EffectTable::find (typeId);

    if (entry == nullptr)
        return nullptr;

    auto effect = entry->make();
    effect->registerParameters();
    return effect;
}
