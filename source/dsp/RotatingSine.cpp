#include "dsp/RotatingSine.h"

#include "dsp/FastMath.h"

namespace velunor
{
void RotatingSine::restart (double phase, double increment) noexcept
{
    sinValue = sine (phase);
    cosValue = cosine (phase);
    stepSin = sine (increment);
    stepCos = cosine (increment);
    stepIncrement = increment;
}
} // namespace velunor
