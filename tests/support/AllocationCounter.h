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
} // namespace fervor::test
