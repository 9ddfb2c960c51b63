/*
 * Recomputes the sine, cosine and per-sample rotation from the given phase, which drops the
 * rounding error the recursion has built up.
 */
#include "dsp/RotatingSine.h"

#include "dsp/FastMath.h"

namespace velunor
{
void RotatingSine::restart (double phase, double increment, double radiansPerUnit) noexcept
{
    sinValue = sine (radiansPerUnit * phase);
    cosValue = cosine (radiansPerUnit * phase);
    stepSin = sine (radiansPerUnit * increment);
    stepCos = cosine (radiansPerUnit * increment);
    stepIncrement = increment;
}
} // namespace velunor
