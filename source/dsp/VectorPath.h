#pragma once

// The sample loops of the heavier stages are arranged for the compiler's vectoriser, and each
// such stage compiles its loop twice: for the baseline x86-64 (SSE2) and, where the compiler
// can target it, for AVX2, whose wider vectors handle four doubles or eight floats at once.
// The stage picks the AVX2 version at run time when the processor has it. Both give the same
// samples: the same operations in the same order, only more of them side by side (no fused
// multiply-adds, no reordered sums).
//
// A source that uses it includes this header first: its loops choose between values with
// comparisons (phase wraps, clamps, window folds), and GCC turns such choices into vector
// selects only when it may assume that floating-point exceptions are not trapped, which the
// plug-in never does. That assumption changes no result.

#if defined(__GNUC__) && ! defined(__clang__)
    #pragma GCC optimize("no-trapping-math")
#endif

#include "dsp/VectorTypes.h"

// Windows too: the stack there is only 16-byte aligned, and the build (VelunorPlatform.cmake)
// makes every vector move of the Windows objects an unaligned one, so no AVX spill can fault.
#if defined(__x86_64__) || defined(__i386__)
    #define VELUNOR_HAS_WIDE_PATH 1
    #define VELUNOR_WIDE_TARGET __attribute__ ((target ("avx2")))
#else
    #define VELUNOR_HAS_WIDE_PATH 0
#endif

namespace velunor::vectorPath
{
// True when the AVX2 versions of the loops run: the processor has AVX2 and they are allowed.
bool wide() noexcept;

// Allowed unless switched off; the tests switch them off to check that the baseline versions
// give the same samples.
void allowWide (bool allowed) noexcept;
} // namespace velunor::vectorPath
