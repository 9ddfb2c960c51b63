#include "dsp/ModulatedAllpass.h"

#include "dsp/FastMath.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace velunor
{
float ModulatedAllpass::processSample (float x)
{
    const auto s = (float) sine (lfoPhase);
    lfoPhase += lfoIncrement;

    // Subtracted once only: a set-up phase beyond one cycle is used once and then falls into range.
    if (lfoPhase >= juce::MathConstants<double>::twoPi)
        lfoPhase -= juce::MathConstants<double>::twoPi;

    // Read before the write, so the delay is exactly d, and never shorter than one sample.
    const auto delayed = line.read (std::max (s * modDepth + baseDelay, 1.0f));
    const auto v = x - gain * delayed;
    line.write (v);
    return v * gain + delayed;
}
} // namespace velunor
