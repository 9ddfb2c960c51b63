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
// Aligned to 16 bytes only: MinGW's GCC cannot keep 32-byte stack alignment on Windows.
using Doubles4 = double __attribute__ ((vector_size (32), aligned (16)));
using Floats4 = float __attribute__ ((vector_size (16)));
using Ints4 = int __attribute__ ((vector_size (16)));

// Rounds to nearest, as a cast to float does. (A 32-byte vector goes by reference: passed by
// value it would be passed differently with and without AVX.)
VELUNOR_ALWAYS_INLINE Floats4 toFloats (const Doubles4& x) noexcept { return __builtin_convertvector (x, Floats4); }
VELUNOR_ALWAYS_INLINE Floats4 toFloats (Ints4 x) noexcept { return __builtin_convertvector (x, Floats4); }

// Truncates towards zero, as a cast to int does.
VELUNOR_ALWAYS_INLINE Ints4 toInts (Floats4 x) noexcept { return __builtin_convertvector (x, Ints4); }

// The same operations on plain values, so that one template serves a float and a vector.
VELUNOR_ALWAYS_INLINE float toFloats (int x) noexcept { return (float) x; }
VELUNOR_ALWAYS_INLINE int toInts (float x) noexcept { return (int) x; }
VELUNOR_ALWAYS_INLINE float select (bool condition, float a, float b) noexcept { return condition ? a : b; }
VELUNOR_ALWAYS_INLINE Floats4 select (Ints4 condition, Floats4 a, Floats4 b) noexcept { return condition ? a : b; }

// The float whose bits are the given integer.
VELUNOR_ALWAYS_INLINE float floatFromBits (int bits) noexcept { return __builtin_bit_cast (float, bits); }
VELUNOR_ALWAYS_INLINE Floats4 floatFromBits (Ints4 bits) noexcept { return (Floats4) bits; }
} // namespace velunor

namespace velunor
{
// Eight lanes, for loops that work through eight samples at a time.
using Floats8 = float __attribute__ ((vector_size (32), aligned (16)));
using Ints8 = int __attribute__ ((vector_size (32), aligned (16)));
} // namespace velunor
