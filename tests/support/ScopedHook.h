#pragma once

#include "core/UpperLayerHook.h"

namespace fervor::test
{
/** Installs a function in a hook for the lifetime of the object and puts the hook's previous
    function back at the end, so a test's maker never leaks into the next test:

        const ScopedHook browser (FramePanels::presetBrowser, [] (InternalPlugin&) -> juce::Component* { ... });

    Hooks hold plain function pointers: a test's function keeps what it records in a static. */
template <typename Signature>
class ScopedHook
{
    template <typename T> struct Same { using type = T; };

public:
    ScopedHook (UpperLayerHook<Signature>& hookToSet, typename Same<Signature>::type* function) noexcept
        : hook (hookToSet), previous (hookToSet.get())
    {
        hook.install (function);
    }

    ~ScopedHook() { hook.install (previous); }

    ScopedHook (const ScopedHook&) = delete;
    ScopedHook& operator= (const ScopedHook&) = delete;

private:
    UpperLayerHook<Signature>& hook;
    Signature* const previous;
};
} // namespace fervor::test
