#pragma once

#include <memory>

class InternalPlugin;

/** One built-in effect: its type id (saved in states and descriptions), the processor's name, how
    a new one is made, and whether it exists only inside other effects (the factory never makes
    such an effect by its id). */
struct EffectTableEntry
{
    int typeId;
    const char* name;
    std::unique_ptr<InternalPlugin> (*make)();
    bool embeddedOnly = false;
};

/** The table of every built-in effect, in type-id order; each effect adds its own line to it. */
struct EffectTable
{
    static const EffectTableEntry* begin() noexcept;
    static const EffectTableEntry* end() noexcept;

    /** The entry of a type id, or null for an id that names no built-in effect. */
    static const EffectTableEntry* find (int typeId) noexcept;
};
