/*
 * Replaces the global operator new and delete, and on glibc without a sanitizer also malloc and
 * its relatives, with versions that add to one tally before passing the request on. A
 * ScopedAllocationCounter zeroes the tally and switches counting on for its lifetime, and count()
 * reads it at any point in between. Switch and tally are shared by all threads and instances, so
 * scopes must not overlap: an inner one would reset the outer one's tally and end its counting.
 */
#include "support/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
// Constant-initialised, so allocations made by other static initialisers can already read it.
std::atomic<bool> counting { false };
std::atomic<int> allocations { 0 };

// Must not allocate itself, or it would recurse. Where malloc is replaced too, one plain new
// passes here twice, in allocate and in malloc, and adds 2; a tally of zero still means no
// allocation.
void noteAllocation() noexcept
{
    if (counting.load (std::memory_order_relaxed))
        allocations.fetch_add (1, std::memory_order_relaxed);
}

void* allocate (std::size_t size)
{
    noteAllocation();

    // malloc (0) may return null, which would look like a failure here.
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    noteAllocation();
    const auto align = static_cast<std::size_t> (alignment);
    // std::aligned_alloc wants a multiple of the alignment: 20 bytes at 16 become 35 / 16 * 16 =
    // 32, and 0 bytes become 16.
    const auto rounded = ((size == 0 ? 1 : size) + align - 1) / align * align;

#if defined(_WIN32)
    if (auto* p = _aligned_malloc (rounded, align))
#else
    if (auto* p = std::aligned_alloc (align, rounded))
#endif
        return p;

    throw std::bad_alloc();
}

void releaseAligned (void* p) noexcept
{
#if defined(_WIN32)
    // Memory from _aligned_malloc must not go to free.
    _aligned_free (p);
#else
    std::free (p);
#endif
}
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return std::malloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return std::malloc (size == 0 ? 1 : size);
}
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { releaseAligned (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { releaseAligned (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { releaseAligned (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { releaseAligned (p); }

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VELUNOR_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VELUNOR_SANITIZED 1
#endif
#endif

#if defined(__GLIBC__) && ! defined(VELUNOR_SANITIZED)
#define VELUNOR_COUNTS_MALLOC 1

extern "C"
{
    // glibc's own entry points; calling malloc from its replacement would recurse. free needs no
    // replacement, as the memory still comes from glibc's heap.
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);

    void* malloc (std::size_t size)
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t n, std::size_t size)
    {
        noteAllocation();
        return __libc_calloc (n, size);
    }

    void* realloc (void* p, std::size_t size)
    {
        noteAllocation();
        return __libc_realloc (p, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        *result = __libc_memalign (alignment, size);
        return *result != nullptr ? 0 : 12; // ENOMEM
    }
}
#else
#define VELUNOR_COUNTS_MALLOC 0
#endif

namespace velunor::test
{
ScopedAllocationCounter::ScopedAllocationCounter()
{
    // Zeroed before counting starts, so that no counted allocation is wiped.
    allocations.store (0);
    counting.store (true);
}

ScopedAllocationCounter::~ScopedAllocationCounter()
{
    counting.store (false);
}

int ScopedAllocationCounter::count() const
{
    return allocations.load();
}

bool ScopedAllocationCounter::countsMalloc()
{
    return VELUNOR_COUNTS_MALLOC != 0;
}
} // namespace velunor::test
