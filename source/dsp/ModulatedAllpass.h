#pragma once

#include "dsp/FractionalDelayLine.h"
#include "dsp/RotatingSine.h"

#include <algorithm>

namespace velunor
{
// A Schroeder allpass diffuser whose delay a slow sine sweeps.
class ModulatedAllpass
{
public:
    // Inline, so that the engine's sample loop compiles it into each of its vector paths.
    VELUNOR_ALWAYS_INLINE float processSample (float x) noexcept
    {
        constexpr double twoPi = 6.283185307179586;

        const auto s = (float) lfo.next (lfoPhase, lfoIncrement);
        lfoPhase += lfoIncrement;

        // Subtracted once only: a set-up phase beyond one cycle is used once and then falls into range.
        if (lfoPhase >= twoPi)
            lfoPhase -= twoPi;

        // Read before the write, so the delay is exactly d, and never shorter than one sample.
        const auto delayed = line.read (std::max (s * modDepth + baseDelay, 1.0f));
        const auto v = x - gain * delayed;
        line.write (v);
        return v * gain + delayed;
    }

    FractionalDelayLine line;
    float baseDelay = 0.0f;
    float modDepth = 0.0f;
    float gain = 0.6f;
    double lfoPhase = 0.0;
    double lfoIncrement = 0.0;

private:
    RotatingSine lfo;
};
} // namespace velunor
