// Counts the heap allocations made on one thread while a ScopedAllocationCounter lives.
//
// The global operator new (every form) is replaced, and malloc, calloc and realloc are interposed, so JUCE's own
// heap blocks (AudioBuffer, MidiBuffer) are seen as well. A program that links this file counts every allocation,
// so it is kept out of the other test programs.

#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

// These are glibc's own entry points behind malloc, calloc and realloc. The replacements below
// forward to them, because calling malloc from inside the replaced malloc would recurse without
// end.
extern "C" void* __libc_malloc (size_t);
extern "C" void* __libc_calloc (size_t, size_t);
extern "C" void* __libc_realloc (void*, size_t);

namespace
{
// Both variables are per thread, so allocations on other threads neither raise this count nor need
// locking. The flag starts false, which leaves everything before the first counter uncounted.
thread_local bool countAllocations = false;
thread_local long allocationCount = 0;

inline void noteAllocation() noexcept
{
    if (countAllocations)
        ++allocationCount;
}

// Calls __libc_malloc rather than malloc, so one new is counted once and not a second time by the
// replaced malloc. A size of 0 becomes 1 because a plain operator new must not return null. The
// count goes up before the attempt, so a failed one is included.
void* allocate (std::size_t size)
{
    noteAllocation();
    if (auto* p = __libc_malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    noteAllocation();
    const auto align = (std::size_t) alignment;
    // aligned_alloc is given a whole multiple of the alignment: 100 bytes at alignment 64 become
    // (100 + 63) / 64 * 64 = 128.
    if (auto* p = std::aligned_alloc (align, (size + align - 1) / align * align))
        return p;
    throw std::bad_alloc();
}
} // namespace

extern "C" void* malloc (size_t size)
{
    noteAllocation();
    return __libc_malloc (size);
}

extern "C" void* calloc (size_t count, size_t size)
{
    noteAllocation();
    return __libc_calloc (count, size);
}

extern "C" void* realloc (void* p, size_t size)
{
    // Each call counts as one, including one that shrinks the block or leaves it in place.
    noteAllocation();
    return __libc_realloc (p, size);
}

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // The exception must end here: leaving a noexcept function it would terminate the program,
    // while nothrow callers expect null.
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try { return allocateAligned (size, a); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try { return allocateAligned (size, a); } catch (...) { return nullptr; }
}

// Every form of delete can use free, since both __libc_malloc and aligned_alloc return blocks that
// free accepts. Releasing memory is not counted.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }

namespace vant::test
{
ScopedAllocationCounter::ScopedAllocationCounter() noexcept
{
    // The tally belongs to the thread and not to the object, so let only one counter live per
    // thread at a time: a nested one would restart the outer one's count and, on its end, switch
    // counting off for both.
    allocationCount = 0;
    countAllocations = true;
}

ScopedAllocationCounter::~ScopedAllocationCounter() { countAllocations = false; }

// Reads the calling thread's tally, so call it on the thread that constructed the counter.
long ScopedAllocationCounter::count() const noexcept { return allocationCount; }
} // namespace vant::test
