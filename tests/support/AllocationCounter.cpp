/*
 * Counts the heap allocations of one thread. Each allocation reaches noteAllocation, through the
 * sanitizer's malloc hook in an address-sanitizer build and through the replaced operators new
 * otherwise. It adds to a thread-local total only while that thread's flag is set; a
 * ScopedAllocationCount sets the flag and reports how far the total has moved since its start.
 */
#include "support/AllocationCounter.h"

#include <cstddef>
#include <cstdlib>
#include <new>

namespace
{
thread_local bool counting = false;
thread_local int allocations = 0;

#if defined(__SANITIZE_ADDRESS__)
extern "C" void __sanitizer_print_stack_trace();
#endif

/** With FERVOR_TRACE_ALLOCATIONS set, a sanitizer build prints where each counted allocation came from. */
void traceAllocation() noexcept
{
   #if defined(__SANITIZE_ADDRESS__)
    static const bool trace = std::getenv ("FERVOR_TRACE_ALLOCATIONS") != nullptr;

    if (trace)
    {
        // Printing the trace may allocate, which would come back here through the hook; with the
        // flag off, those allocations are neither counted nor traced.
        counting = false;
        __sanitizer_print_stack_trace();
        counting = true;
    }
   #endif
}

void noteAllocation() noexcept
{
    if (counting)
    {
        ++allocations;
        traceAllocation();
    }
}
} // namespace

#if defined(__SANITIZE_ADDRESS__)
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*mallocHook) (const volatile void*, size_t),
                                                         void (*freeHook) (const volatile void*));
namespace
{
// Initialising this constant is what installs the hooks, during static initialisation.
const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks (
    [] (const volatile void*, size_t) { noteAllocation(); },
    [] (const volatile void*) {});
}
#else
namespace
{
// malloc may return null for zero bytes, so an empty request asks for one byte and null can only
// mean failure.
void* allocate (std::size_t size)
{
    noteAllocation();
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size)                                   { return allocate (size); }
void* operator new[] (std::size_t size)                                 { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept   { try { return allocate (size); } catch (...) { return nullptr; } }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { try { return allocate (size); } catch (...) { return nullptr; } }
void operator delete (void* p) noexcept                                 { std::free (p); }
void operator delete[] (void* p) noexcept                               { std::free (p); }
void operator delete (void* p, std::size_t) noexcept                    { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept                  { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept          { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept        { std::free (p); }
#endif

namespace fervor::test
{
// The total is never reset, so scopes nest: an outer scope begun at 5 and an inner one at 7 report
// 4 and 2 when it reaches 9.
ScopedAllocationCount::ScopedAllocationCount()
    : wasCounting (counting), startCount (allocations)
{
    counting = true;
}

ScopedAllocationCount::~ScopedAllocationCount()
{
    counting = wasCounting;
}

int ScopedAllocationCount::count() const
{
    return allocations - startCount;
}
} // namespace fervor::test
