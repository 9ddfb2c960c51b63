#pragma once

// Small fixed-width vectors (GCC and Clang vector extensions) for the loops that the compiler
// would not vectorise on its own, such as a pitch-shift voice's four read heads. Arithmetic on
// them is element by element with exactly the rounding of the scalar code; a comparison gives
// a mask (-1 or 0 per element) that selects with ?:. Plain x86-64 runs them as SSE2 pairs, the
// AVX2 path (VectorPath.h) as single instructions.

// For the per-sample steps that a stage's loop must compile into each of its vector paths
// rather than call.
#define VELUNOR_ALWAYS_INLINE inline __attribute__ ((always_inline))

namespace velunor
{
using Doubles4 = double __attribute__ ((vector_size (32)));
using Floats4 = float __attribute__ ((vector_size (16)));
using Ints4 = int __attribute__ ((vector_size (16)));

// Rounds to nearest, as a cast to float does. (A 32-byte vector goes by reference: passed by
// value it would be passed differently with and without AVX.)
inline Floats4 toFloats (const Doubles4& x) noexcept { return __builtin_convertvector (x, Floats4); }
inline Floats4 toFloats (Ints4 x) noexcept { return __builtin_convertvector (x, Floats4); }

// Truncates towards zero, as a cast to int does.
inline Ints4 toInts (Floats4 x) noexcept { return __builtin_convertvector (x, Ints4); }
} // namespace velunor
