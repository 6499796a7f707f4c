#pragma once

#include <atomic>
#include <utility>

/**
    A function that a layer above installs once at start-up for a layer below to call, so the
    dependency points down: the lower layer knows only the signature (the look and feel, the
    editors, the effects rack and the online services install theirs through installUpperLayers).
    Reading it is safe on any thread; an empty hook means the layer above is not linked in.

    A hook may start with a default (the plain behaviour of its own layer, e.g. opening a page in
    the system's browser) that start-up or a test replaces. Tests install theirs with
    fervor::test::ScopedHook, which puts the previous function back.
*/
template <typename Signature>
class UpperLayerHook
{
public:
    constexpr UpperLayerHook() noexcept = default;
    constexpr explicit UpperLayerHook (Signature* initial) noexcept : fn (initial) {}

    void install (Signature* function) noexcept     { fn.store (function, std::memory_order_release); }
    Signature* get() const noexcept                  { return fn.load (std::memory_order_acquire); }
    explicit operator bool() const noexcept          { return get() != nullptr; }

    template <typename... Args>
    decltype (auto) operator() (Args&&... args) const
    {
        return get() (std::forward<Args> (args)...);
    }

private:
    std::atomic<Signature*> fn { nullptr };
};
