/*
 * Converts tempo divisions to seconds and eases a value between two edges; both functions depend
 * on their arguments alone.
 */
#include "dsp/DspFunctions.h"

namespace velunor
{
double divisionToSeconds (double bpm, int divisionIndex, int divisionModifier) noexcept
{
    // A NaN tempo fails the comparison too and becomes 120.
    const auto tempo = bpm > 1.0 ? bpm : 120.0;

    double divisor = 4.0;

    switch (divisionIndex)
    {
        case 0: divisor = 1.0; break;
        case 1: divisor = 2.0; break;
        case 2: divisor = 4.0; break;
        case 3: divisor = 8.0; break;
        case 4: divisor = 16.0; break;
        case 5: divisor = 32.0; break;
        default: break;
    }

    // A whole note is four beats: divisor 8 at 120 bpm gives 0.5 * 0.5 = 0.25 s, or 0.375 s
    // dotted.
    auto seconds = (4.0 / divisor) * (60.0 / tempo);

    if (divisionModifier == 1)
        seconds *= 1.5;
    else if (divisionModifier == 2)
        seconds *= 2.0 / 3.0;

    return seconds;
}

float smoothstep (float x, float edge0, float edge1) noexcept
{
    auto t = (x - edge0) / (edge1 - edge0);

    if (t < 0.0f)
        t = 0.0f;
    else if (t > 1.0f)
        t = 1.0f;

    return t * t * (3.0f - 2.0f * t);
}
} // namespace velunor
