#pragma once

namespace velunor
{
// Length of a tempo division in seconds. divisionIndex 0..5 is the whole note down to the
// thirty-second (anything else a quarter); divisionModifier 1 is dotted, 2 triplet, anything else
// straight. A tempo of 1 bpm or less counts as 120 bpm.
double divisionToSeconds (double bpm, int divisionIndex, int divisionModifier) noexcept;

// 0 at and below edge0, 1 at and above edge1, the cubic 3t^2 - 2t^3 between. edge1 must differ from edge0.
float smoothstep (float x, float edge0, float edge1) noexcept;
} // namespace velunor
