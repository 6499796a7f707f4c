#pragma once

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

/** Makes the pointer visible to code the compiler cannot see into, so an allocation whose result
    is otherwise unused (a new followed by a delete) is not optimised away. */
inline void escape (const void* pointer) noexcept
{
    asm volatile ("" : : "g" (pointer) : "memory");
}
} // namespace fervor::test
