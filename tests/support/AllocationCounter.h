#pragma once

#include <atomic>

namespace velunor::test
{
// Counts heap allocations made on any thread while a ScopedAllocationCounter is alive.
// operator new is counted on every platform; malloc and friends where the C library lets a
// program replace them (glibc without a sanitizer runtime, which intercepts them itself).
struct ScopedAllocationCounter
{
    ScopedAllocationCounter();
    ~ScopedAllocationCounter();

    int count() const;
    static bool countsMalloc();
};
} // namespace velunor::test
