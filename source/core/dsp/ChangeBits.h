#pragma once

#include <atomic>
#include <cstdint>

/** The index of the lowest set bit (bits must not be 0). */
inline int lowestBit (std::uint64_t bits) noexcept
{
    return __builtin_ctzll (bits);
}

/** Takes the bits that other threads have set since the last call, leaving none: the per-block
    loops visit only what those bits name. A plain load comes first, since the exchange locks the
    bus and nearly every block has nothing new. */
inline std::uint64_t takeChangeBits (std::atomic<std::uint64_t>& bits) noexcept
{
    return bits.load (std::memory_order_relaxed) == 0 ? 0 : bits.exchange (0);
}
