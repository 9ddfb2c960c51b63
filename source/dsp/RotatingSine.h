#pragma once

#include <limits>

namespace velunor
{
// The sine of an oscillator phase that its owner advances by a fixed increment every sample and
// wraps at 2 pi. Instead of a sine per sample it rotates (sin, cos) by the increment, which is
// a few multiplications; it starts again from the owner's phase, with full sines, whenever that
// phase is not the one it expects: at the first call, after the owner wrapped or set the phase,
// and when the increment changes. Between wraps it stays within about 1e-13 of the exact sine.
class RotatingSine
{
public:
    // sin(phase x radiansPerUnit), for a phase in radians or, with radiansPerUnit 2 pi, in
    // turns (an owner keeps to one unit); the next call expects phase + increment. The cosine of
    // the same angle goes to *cosineOut when one is given.
    double next (double phase, double increment, double radiansPerUnit = 1.0, double* cosineOut = nullptr) noexcept
    {
        if (phase != expectedPhase || increment != stepIncrement)
            restart (phase, increment, radiansPerUnit);

        const auto s = sinValue;
        const auto c = cosValue;

        if (cosineOut != nullptr)
            *cosineOut = c;

        sinValue = s * stepCos + c * stepSin;
        cosValue = c * stepCos - s * stepSin;
        expectedPhase = phase + increment;
        return s;
    }

private:
    void restart (double phase, double increment, double radiansPerUnit) noexcept;

    double expectedPhase = std::numeric_limits<double>::quiet_NaN();
    double stepIncrement = 0.0;
    double sinValue = 0.0, cosValue = 1.0;
    double stepSin = 0.0, stepCos = 1.0;
};
} // namespace velunor
