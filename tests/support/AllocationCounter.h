#pragma once

namespace vant::test
{
// Counts the heap allocations (operator new, malloc, calloc, realloc) made on the calling thread from its
// construction on. Only test programs that link AllocationCounter.cpp have it.
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter() noexcept;
    ~ScopedAllocationCounter();
    long count() const noexcept;

    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;
};
} // namespace vant::test
