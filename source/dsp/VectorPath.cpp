#include "dsp/VectorPath.h"

#include <atomic>

namespace velunor::vectorPath
{
namespace
{
    // Asked once when the library loads, so the audio thread never waits on a first-use guard.
    const bool processorHasAvx2 = []
    {
#if VELUNOR_HAS_WIDE_PATH
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") != 0;
#else
        return false;
#endif
    }();

    std::atomic<bool> wideAllowed { true };
} // namespace

bool wide() noexcept
{
    return processorHasAvx2 && wideAllowed.load (std::memory_order_relaxed);
}

void allowWide (bool allowed) noexcept
{
    wideAllowed.store (allowed, std::memory_order_relaxed);
}
} // namespace velunor::vectorPath
