#pragma once

#include <functional>

namespace fervor::test
{
/** Counts the heap allocations the calling thread makes while an instance lives: through the
    sanitizer's allocation hooks in the sanitizer build (they also see malloc and realloc), through
    replaced global new/delete otherwise. Other threads are not counted. */
class ScopedAllocationCount
{
public:
    ScopedAllocationCount();
    ~ScopedAllocationCount();

    int count() const;

    ScopedAllocationCount (const ScopedAllocationCount&) = delete;
    ScopedAllocationCount& operator= (const ScopedAllocationCount&) = delete;

private:
    bool wasCounting;
    int startCount;
};

/** Runs blocks 0..warmUpBlocks-1 uncounted (buffers settle to their sizes), then the blocks up to
    numBlocks, and returns the allocations those made on the calling thread. */
inline int allocationsAfterWarmUp (const std::function<void (int block)>& runBlock, int warmUpBlocks = 20,
                                   int numBlocks = 200);

/** Makes the pointer visible to code the compiler cannot see into, so an allocation whose result
    is otherwise unused (a new followed by a delete) is not optimised away. */
inline void escape (const void* pointer) noexcept
{
    asm volatile ("" : : "g" (pointer) : "memory");
}
inline int allocationsAfterWarmUp (const std::function<void (int block)>& runBlock, int warmUpBlocks, int numBlocks)
{
    for (int block = 0; block < warmUpBlocks; ++block)
        runBlock (block);

    const ScopedAllocationCount allocations;

    for (int block = warmUpBlocks; block < numBlocks; ++block)
        runBlock (block);

    return allocations.count();
}
} // namespace fervor::test
