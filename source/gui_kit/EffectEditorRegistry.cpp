/*
 * Keeps one process-wide map from processor class to editor maker, guarded by a lock. The lookup
 * takes the exact class, so a class derived from a registered one finds no maker of its base.
 */
#include "gui_kit/EffectEditorRegistry.h"

#include "core/processor/InternalPlugin.h"

#include <map>

namespace
{
struct Registry
{
    juce::CriticalSection lock;
    std::map<std::type_index, EffectEditorRegistry::Maker> makers;
};

Registry& getRegistry()
{
    static Registry registry;
    return registry;
}
} // namespace

void EffectEditorRegistry::add (std::type_index processorClass, Maker maker)
{
    auto& registry = getRegistry();
    const juce::ScopedLock sl (registry.lock);
    registry.makers[processorClass] = std::move (maker);
}

juce::Component* EffectEditorRegistry::make (InternalPlugin& processor)
{
    Maker maker;
    {
        auto& registry = getRegistry();
        const juce::ScopedLock sl (registry.lock);
        const auto found = registry.makers.find (typeid (processor));

        if (found == registry.makers.end())
            return nullptr;

        // The copy lets the maker run outside the lock, even if add replaces the entry meanwhile.
        maker = found->second;
    }

    return maker (processor);
}
