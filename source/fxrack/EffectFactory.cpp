#include "fxrack/EffectFactory.h"

#include "core/processor/InternalPlugin.h"
#include "effects/EffectTable.h"

namespace
{
/** The entry of an effect the factory makes; null for an unknown id or an embedded-only effect. */
const EffectTableEntry* madeByFactory (int typeId)
{
    const auto* entry = EffectTable::find (typeId);
    return entry != nullptr && ! entry->embeddedOnly ? entry : nullptr;
}
} // namespace

bool isInternalEffectAvailable (int typeId)
{
    return madeByFactory (typeId) != nullptr;
}

std::unique_ptr<InternalPlugin> createInternalEffect (int typeId)
{
    const auto* entry = madeByFactory (typeId);

    if (entry == nullptr)
        return nullptr;

    auto effect = entry->make();
    effect->registerParameters();
    return effect;
}
