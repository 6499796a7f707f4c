#pragma once

#include <atomic>
#include <memory>

namespace Dsp
{
/**
    Hands designs built off the audio thread to the audio thread, and the replaced ones back,
    without a lock or an allocation on the audio side.

    One slot carries a new design to the audio thread (a newer offer replaces one not yet taken);
    another carries the replaced design back to be freed off the audio thread. The audio thread
    takes a new design only while the way back is free, so it never has to free anything itself.
*/
template <class Design>
class DesignHandover
{
public:
    DesignHandover() = default;

    ~DesignHandover()
    {
        delete pending.exchange (nullptr);
        collect();
    }

    /** Off the audio thread: offers a design and frees whatever came back. */
    void offer (std::unique_ptr<Design> design)
    {
        collect();
        delete pending.exchange (design.release());
    }

    /** Off the audio thread: frees the designs the audio thread has handed back. */
    void collect() { delete retired.exchange (nullptr); }

    /** Off the audio thread: withdraws a design not yet taken. */
    std::unique_ptr<Design> withdraw() { return std::unique_ptr<Design> (pending.exchange (nullptr)); }

    /** Audio thread: the waiting design, now owned by the caller, or null when there is none or
        the design handed back last has not been collected yet. Whoever takes one hands exactly
        one design back (the one it replaces, or the one taken). */
    Design* take() noexcept
    {
        if (retired.load() != nullptr)
            return nullptr;

        return pending.exchange (nullptr);
    }

    /** Audio thread, after take: hands a design back to be freed off the audio thread. */
    void giveBack (Design* design) noexcept { retired.store (design); }

    bool hasWaitingDesign() const noexcept { return pending.load() != nullptr; }

private:
    std::atomic<Design*> pending { nullptr }, retired { nullptr };

    DesignHandover (const DesignHandover&) = delete;
    DesignHandover& operator= (const DesignHandover&) = delete;
};

} // namespace Dsp
