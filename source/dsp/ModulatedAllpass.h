#pragma once

#include "dsp/FractionalDelayLine.h"

namespace velunor
{
// A Schroeder allpass diffuser whose delay a slow sine sweeps.
class ModulatedAllpass
{
public:
    float processSample (float x);

    FractionalDelayLine line;
    float baseDelay = 0.0f;
    float modDepth = 0.0f;
    float gain = 0.6f;
    double lfoPhase = 0.0;
    double lfoIncrement = 0.0;
};
} // namespace velunor
